#include "model/device_identity.h"

#include <QUuid>

namespace vimo {

DeviceIdentity::DeviceIdentity(UserDefaults& standard) : m_defaults(standard), m_key(QString::fromLatin1(kKey))
{
}

QString DeviceIdentity::id() const
{
    if (auto stored = m_defaults.string(m_key))
        return *stored;
    if (m_unsaved)
        return *m_unsaved;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!m_defaults.setValue(m_key, made))
        m_unsaved = made;
    return made;
}

} // namespace vimo
