#include "model/device_identity.h"

#include "platform/console/console.h"

#include <QThread>
#include <QUuid>

namespace vimo {

DeviceIdentity::DeviceIdentity(UserDefaults& standard, Wait waitBeforeRetry)
    : m_defaults(standard), m_key(QString::fromLatin1(kKey)), m_waitBeforeRetry(std::move(waitBeforeRetry))
{
}

void DeviceIdentity::sleepBeforeRetry()
{
    QThread::sleep(static_cast<unsigned long>(kRetrySeconds));
}

void DeviceIdentity::waitForStoredValues()
{
    bool said = false;
    while (m_defaults.hasUnreadableStore()) {
        if (!said) {
            console::error("identity",
                QStringLiteral("This computer's device id cannot be read: its preferences cannot be "
                               "read. Waiting for them, trying again every %1 s")
                    .arg(kRetrySeconds));
            said = true;
        }
        m_waitBeforeRetry();
        m_defaults.reloadIfChanged();
    }
}

QString DeviceIdentity::id()
{
    // A domain whose file turns unreadable later keeps what it read: only a start finds nothing.
    if (auto stored = m_defaults.string(m_key))
        return *stored;
    waitForStoredValues();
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
