#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

namespace vimo::test {

// An X server of the test's own (Xvfb, 24 bits, no TCP). It picks a free display number itself
// (-displayfd), so test programs running side by side never meet, it never resets when its last
// client leaves, and it ends with the test process (endWithThisProcess).
class XvfbServer {
public:
    explicit XvfbServer(QSize screen = QSize(1280, 800));
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    // ":<number>", for XOpenDisplay or DISPLAY.
    const QString& displayName() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace vimo::test
