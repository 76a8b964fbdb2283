#include "model/device_identity.h"

#include <QUuid>

namespace vimo {

DeviceIdentity::DeviceIdentity(UserDefaults& standard) : m_defaults(standard), m_key(QString::fromLatin1(kKey))
{
}

DeviceIdentity::State DeviceIdentity::settle()
{
    if (m_state == State::saved)
        return m_state;
    m_defaults.reloadIfChanged();
    // Before the key is first read: reading it makes an id when none is stored, and an upgraded
    // installation would then lose its old id for good. The copy's write may find the file
    // changed into one that cannot be read.
    if (!m_id && !m_defaults.hasUnreadableStore())
        migrateDeviceIDKey(m_defaults);
    if (m_defaults.hasUnreadableStore())
        return m_state;
    if (const auto stored = m_defaults.string(m_key)) {
        // An id stored behind an unsaved one is the one of every later start: left alone.
        if (!m_id || *m_id == *stored) {
            m_id = *stored;
            m_state = State::saved;
        }
        return m_state;
    }
    if (!m_id)
        m_id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_state = m_defaults.setValue(m_key, *m_id) ? State::saved : State::unsaved;
    return m_state;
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
