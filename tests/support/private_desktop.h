#pragma once

#include "tests/support/private_bus.h"
#include "tests/support/xvfb_server.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QString>

namespace vimo::test {

// The environment of a program that must meet neither the machine's session nor its data: both
// the session and the system bus are bus, no display is set, and its XDG folders (config, data,
// cache, state, and a runtime folder of mode 0700) are below home, made when missing. The same
// home again is a warm start: the folders keep what it wrote.
QProcessEnvironment privateSessionEnvironment(const PrivateBus& bus, const QString& home);

// A desktop of its own for running the built application as a user would: a private X server
// (large enough for the whole window) and one private bus that stands in for both the session
// and the system bus, so the run never meets the machine's services or the user's files.
class PrivateDesktop {
public:
    // screen: the X server's one screen, large enough for the whole window unless a test asks for
    // a smaller one.
    explicit PrivateDesktop(QSize screen = QSize(1280, 1024));

    bool isRunning() const { return m_x.isRunning() && m_bus.isRunning(); }
    const QString& displayName() const { return m_x.displayName(); }

    // The private session's environment (privateSessionEnvironment) of a program on this desktop
    // drawing through Qt's xcb platform.
    QProcessEnvironment environment(const QString& home) const;

private:
    XvfbServer m_x;
    PrivateBus m_bus;
};

} // namespace vimo::test
