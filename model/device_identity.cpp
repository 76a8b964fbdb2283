#include "model/device_identity.h"

#include <QUuid>

namespace vimo {

DeviceIdentity::DeviceIdentity(UserDefaults& standard) : m_defaults(standard), m_key(QString::fromLatin1(kKey))
{
}

QString DeviceIdentity::id()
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

void migrateDeviceIDKey(UserDefaults& standard)
{
    const QString current = QString::fromLatin1(DeviceIdentity::kKey);
    if (standard.string(current))
        return;
    if (const auto older = standard.string(QStringLiteral("vimo_link_mac_device_id")))
        standard.setValue(current, *older);
}

} // namespace vimo
