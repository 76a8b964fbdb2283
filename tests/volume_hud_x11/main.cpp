#include "tests/support/private_xdg_folders.h"
#include "tests/support/xvfb_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace vimo::test {
// Set by main: the X server the tests run on, or empty when none could be started.
QString xDisplayName;
} // namespace vimo::test

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    vimo::test::usePrivateXdgFolders(home);

    vimo::test::XvfbServer server;
    if (server.isRunning()) {
        vimo::test::xDisplayName = server.displayName();
        ::setenv("DISPLAY", server.displayName().toLocal8Bit().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ::testing::InitGoogleMock(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
