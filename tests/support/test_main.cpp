#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef VIMO_TEST_WITH_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include "platform/process/dbus_thread.h"
#include "tests/support/private_xdg_folders.h"

#include <QTemporaryDir>

// Every test executable runs with its own empty XDG folders, so no test reads or writes the
// preferences, data or keys of the person running it.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    vimo::test::usePrivateXdgFolders(home);

    ::testing::InitGoogleMock(&argc, argv);
    TestApplication application(argc, argv);
    vimo::startDBusThread();
    return RUN_ALL_TESTS();
}
