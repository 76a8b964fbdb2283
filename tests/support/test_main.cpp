#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef VIMO_TEST_WITH_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QTemporaryDir>

#include <cstdlib>

// Every test executable runs with its own empty XDG folders, so no test reads or writes the
// preferences, data or keys of the person running it.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QByteArray path = (home.path() + u'/' + QString::fromLatin1(name).toLower()).toLocal8Bit();
        ::setenv(name, path.constData(), 1);
    }

    ::testing::InitGoogleMock(&argc, argv);
    TestApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
