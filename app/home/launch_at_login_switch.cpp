#include "app/home/launch_at_login_switch.h"

#include "platform/core/error.h"
#include "platform/defaults/user_defaults.h"
#include "platform/login_item/login_item_service.h"

#include <QMetaObject>
#include <QPointer>

namespace vimo {
namespace {

const QString kAutoLaunchConfiguredKey = QStringLiteral("autoLaunchConfigured");

} // namespace

void enableLaunchAtLoginOnce(UserDefaults& standard, LoginItemService& loginItem)
{
    if (standard.boolean(kAutoLaunchConfiguredKey).value_or(false))
        return;
    // Unless the flag is kept (preferences that cannot be read or written), each start would
    // register again what the user may have switched off.
    if (!standard.setValue(kAutoLaunchConfiguredKey, true))
        return;
    try {
        loginItem.registerApp();
    } catch (const Error&) {
        // Dropped: the switch in the window is the way to try again.
    }
}

LaunchAtLoginSwitch::LaunchAtLoginSwitch(LoginItemService& loginItem, QObject* parent)
    : QObject(parent), m_loginItem(loginItem), m_on(loginItem.status() == LoginItemStatus::enabled)
{
}

void LaunchAtLoginSwitch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    Q_EMIT positionChanged(m_on);
    apply(on);
}

void LaunchAtLoginSwitch::apply(bool on)
{
    try {
        if (on)
            m_loginItem.registerApp();
        else
            m_loginItem.unregisterApp();
    } catch (const Error&) {
        const bool enabled = m_loginItem.status() == LoginItemStatus::enabled;
        if (enabled == m_on)
            return;
        m_on = enabled;
        Q_EMIT positionChanged(m_on);
        // The corrected position is a change like any other: apply it once more, after this turn.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer(this), enabled] {
                if (self && self->m_on == enabled)
                    self->apply(enabled);
            },
            Qt::QueuedConnection);
    }
}

} // namespace vimo
