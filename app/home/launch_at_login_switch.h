#pragma once

#include <QObject>

namespace vimo {

class LoginItemService;
class UserDefaults;

// The one-time registration at the first launch in a preferences domain: the flag is written before
// the attempt, and a failure is dropped and never retried.
void enableLaunchAtLoginOnce(UserDefaults& standard, LoginItemService& loginItem);

// The home window's "Launch at login" switch. Its position is read once, when the window's content
// is made. A failed change puts the switch back to the item's real status; that correction is
// itself a change of position and is applied once more on the next event-loop turn, which settles
// once the position equals the status.
class LaunchAtLoginSwitch : public QObject {
    Q_OBJECT
public:
    explicit LaunchAtLoginSwitch(LoginItemService& loginItem, QObject* parent = nullptr);

    bool isOn() const { return m_on; }
    // The user moved the switch.
    void setOn(bool on);

Q_SIGNALS:
    void positionChanged(bool on);

private:
    void apply(bool on);

    LoginItemService& m_loginItem;
    bool m_on;
};

} // namespace vimo
