// The built host on an X server of its own, in private folders, looked at from outside as a
// person and a window manager would: how many hosts run, where restored widgets land, and when
// the host ends.
#include "platform/core/build_settings.h"
#include "tests/support/private_desktop.h"
#include "tests/support/required_service.h"
#include "tests/support/x_display_client.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <memory>

namespace vimo {
namespace {

// Generous: a sanitizer build on a slow, busy machine.
constexpr int kPatience = 60'000;
const QRect kScreen(0, 0, 1280, 1024); // the private desktop's screen

class HostOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(desktop.isRunning(), "Xvfb or dbus-daemon");
        ASSERT_TRUE(x.isOpen());
        ASSERT_TRUE(home.isValid());
    }

    void TearDown() override
    {
        for (const auto& host : hosts) {
            if (host->state() != QProcess::NotRunning) {
                host->kill();
                host->waitForFinished(kPatience);
            }
            if (HasFailure())
                std::cout << "A host printed:\n" << host->readAll().toStdString() << std::endl;
        }
    }

    // A widget the host kept from an earlier run, as its own record file.
    void storeWidget(const QString& id, const QString& family, QPoint position) const
    {
        const QDir folder(QDir(home.filePath(QStringLiteral("xdg_config_home")))
                              .filePath(QString::fromLatin1(build::bundleId) + QStringLiteral(".WidgetHost/widgets")));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        QFile record(folder.filePath(id + QStringLiteral(".json")));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write(QJsonDocument(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("family"), family},
                                       {QStringLiteral("x"), position.x()}, {QStringLiteral("y"), position.y()},
                                       {QStringLiteral("options"), QJsonObject()}})
                         .toJson());
    }

    QProcess& start()
    {
        auto& host = *hosts.emplace_back(std::make_unique<QProcess>());
        host.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = desktop.environment(home.path());
        // The X keyboard library trips the sanitizer's strict string checks on connecting.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")).remove(QStringLiteral("strict_string_checks=1")));
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(VIMO_WIDGET_HOST_PROGRAM));
        return host;
    }

    // The largest shown window of the host once it is shown and painted.
    test::XWindowId shownWindow(const QProcess& host) const
    {
        test::XWindowId window = 0;
        const bool shown = QTest::qWaitFor(
            [&] {
                window = x.topLevelWindow(host.processId());
                return window != 0 && x.isViewable(window) && !test::isBlank(x.capture(window));
            },
            kPatience);
        return shown ? window : 0;
    }

    // Left beside the test program for a person to look at.
    void keepScreenshot(const QString& step, test::XWindowId window) const
    {
        x.capture(window).save(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("widget_host_%1.png").arg(step)));
    }

    test::PrivateDesktop desktop;
    test::XDisplayClient x{desktop.displayName()};
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> hosts;
};

TEST_F(HostOnX, ASecondHostHandsOverToTheFirstAndEnds)
{
    storeWidget(QStringLiteral("w1"), QStringLiteral("small"), QPoint(100, 100));
    QProcess& first = start();
    const test::XWindowId widget = shownWindow(first);
    ASSERT_NE(widget, 0u);
    ASSERT_EQ(x.geometry(widget).size(), QSize(170, 170));
    keepScreenshot(QStringLiteral("small"), widget);

    QProcess& second = start();
    ASSERT_TRUE(second.waitForFinished(kPatience)) << "the second host kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QString said = QString::fromUtf8(second.readAll());
    EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(u"already running")) << said.toStdString();

    // The first one shows its gallery for the second start; it stays the only host.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return x.geometry(x.topLevelWindow(first.processId())).width() > 170; }, kPatience));
    EXPECT_EQ(first.state(), QProcess::Running);
}

// Started in the same instant, one host stays and the other hands over to it as a later start does.
TEST_F(HostOnX, OfTwoHostsStartedAtOnceOneStaysAndTheOtherHandsOver)
{
    storeWidget(QStringLiteral("w1"), QStringLiteral("small"), QPoint(100, 100));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QProcess& one = start();
        QProcess& other = start();
        QProcess* ended = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                ended = one.state() == QProcess::NotRunning ? &one
                    : other.state() == QProcess::NotRunning ? &other
                                                            : nullptr;
                return ended != nullptr;
            },
            kPatience))
            << "neither host ended";
        QProcess& running = ended == &one ? other : one;
        EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ended->exitCode(), 0);
        const QString said = QString::fromUtf8(ended->readAll());
        EXPECT_TRUE(said.contains(u"already running") && !said.contains(u"did not answer")) << said.toStdString();
        ASSERT_NE(shownWindow(running), 0u);
        EXPECT_EQ(running.state(), QProcess::Running);
        running.kill();
        running.waitForFinished(kPatience);
    }
}

TEST_F(HostOnX, AWidgetKeptOnAScreenThatIsGoneComesBackOnThisOne)
{
    const struct {
        QString family;
        QPoint stored;
        QSize size;
    } cases[] = {
        {QStringLiteral("medium"), QPoint(5000, 3000), QSize(364, 170)}, // a second screen unplugged
        {QStringLiteral("small"), QPoint(-400, 300), QSize(170, 170)},   // one on the left
        {QStringLiteral("large"), QPoint(1100, 900), QSize(364, 382)},   // half over the corner
    };
    for (const auto& [family, stored, size] : cases) {
        SCOPED_TRACE(family.toStdString());
        QDir(home.filePath(QStringLiteral("xdg_config_home"))).removeRecursively();
        storeWidget(QStringLiteral("w"), family, stored);
        QProcess& host = start();
        const test::XWindowId widget = shownWindow(host);
        ASSERT_NE(widget, 0u);
        const QRect frame = x.geometry(widget);
        EXPECT_EQ(frame.size(), size);
        EXPECT_TRUE(kScreen.contains(frame)) << frame.x() << "," << frame.y();
        host.kill();
        host.waitForFinished(kPatience);
    }
}

TEST_F(HostOnX, TheGalleryFitsTheScreenAndClosingItWithNoWidgetEndsTheHost)
{
    QProcess& host = start();
    const test::XWindowId gallery = shownWindow(host);
    ASSERT_NE(gallery, 0u);
    const QRect frame = x.geometry(gallery);
    keepScreenshot(QStringLiteral("gallery"), gallery);
    EXPECT_TRUE(kScreen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                         << frame.height();

    x.requestClose(gallery);
    ASSERT_TRUE(host.waitForFinished(kPatience)) << "the host stayed with no window";
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
}

} // namespace
} // namespace vimo
