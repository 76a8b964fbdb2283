#pragma once

#include "tests/support/required_service.h"
#include "tests/support/x_text_window.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QString>

#include <X11/Xlib.h>

#include <memory>
#include <vector>

namespace vimo::test {

// A focused window covering the screen that reads what arrives: keys as symbols and as text,
// buttons, moves with the buttons held, and the news of a changed key map (MappingNotify). Like every X program it
// translates a key when it reads the event, with the key map of that moment.
class XInputReceiver {
public:
    struct Received {
        int type = 0;
        KeySym keysym = NoSymbol;
        QString text;
        unsigned int button = 0;
        unsigned int state = 0;
        QPoint position;
    };

    explicit XInputReceiver(const QString& displayName);

    bool isReady() const { return m_window.isReady(); }
    Display* display() const { return m_window.display(); }

    // Reads events until one of the given type has come count times; false after 5 s without.
    bool waitFor(int type, int count = 1);
    // Reads what has arrived so far, as a program does when it gets round to it.
    void read() { readPending(); }
    // Reads until the typed text is this long (modifier presses do not count); false after 5 s.
    bool waitForText(qsizetype units);
    std::vector<Received> take();
    QString typedText() const;

private:
    void readPending();

    XTextWindow m_window;
    std::vector<Received> m_events;
};

// Tests on an X server that the suite's tests share, each with a receiver of its own. A fixture
// that sets up more calls SetUp() first and stops when it skipped or failed.
class XInputReceiverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(server->isRunning(), "Xvfb");
        receiver = std::make_unique<XInputReceiver>(server->displayName());
        ASSERT_TRUE(receiver->isReady());
    }

    // The shared server's name, for a connection of the test's own; empty without a server.
    static QByteArray displayName() { return server ? server->displayName().toLocal8Bit() : QByteArray(); }

    static inline XvfbServer* server = nullptr;
    std::unique_ptr<XInputReceiver> receiver;
};

} // namespace vimo::test
