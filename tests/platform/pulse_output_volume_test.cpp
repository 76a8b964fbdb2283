#include "platform/audio/pulse_output_volume.h"
#include "tests/support/pulse_server.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <chrono>

namespace vimo {
namespace {

using namespace std::chrono_literals;

class PulseOutputVolumeTest : public ::testing::Test {
protected:
    void SetUp() override { VIMO_REQUIRE_SERVICE(server.isRunning(), "PulseAudio"); }

    test::PulseServer server;
    PulseOutputVolume output{server.address()};
};

TEST_F(PulseOutputVolumeTest, ReadsAndSetsTheDefaultSink)
{
    ASSERT_TRUE(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("vimo_test"), QStringLiteral("40%")}));
    ASSERT_TRUE(output.volume().has_value());
    EXPECT_NEAR(*output.volume(), 0.4f, 0.001f);
    EXPECT_EQ(output.isMuted(), false);

    EXPECT_TRUE(output.setVolume(0.25f));
    EXPECT_NEAR(output.volume().value_or(-1), 0.25f, 0.001f);
    QByteArray shown;
    ASSERT_TRUE(server.pactl({QStringLiteral("get-sink-volume"), QStringLiteral("vimo_test")}, &shown));
    EXPECT_TRUE(shown.contains("25%")) << shown.constData();

    EXPECT_TRUE(output.setMuted(true));
    EXPECT_EQ(output.isMuted(), true);
    EXPECT_TRUE(output.setMuted(false));
    EXPECT_EQ(output.isMuted(), false);
}

TEST_F(PulseOutputVolumeTest, ReportsAVolumeAboveFullUnclamped)
{
    ASSERT_TRUE(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("vimo_test"), QStringLiteral("150%")}));
    EXPECT_NEAR(output.volume().value_or(-1), 1.5f, 0.001f);
}

TEST_F(PulseOutputVolumeTest, SettingTheVolumeKeepsTheBalance)
{
    ASSERT_TRUE(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("vimo_test"), QStringLiteral("80%"),
        QStringLiteral("40%")}));
    ASSERT_TRUE(output.setVolume(0.4f));
    QByteArray shown;
    ASSERT_TRUE(server.pactl({QStringLiteral("get-sink-volume"), QStringLiteral("vimo_test")}, &shown));
    EXPECT_TRUE(shown.contains("40%") && shown.contains("20%")) << shown.constData();
}

TEST_F(PulseOutputVolumeTest, SilenceKeepsTheBalanceForTheNextLevel)
{
    ASSERT_TRUE(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("vimo_test"), QStringLiteral("80%"),
        QStringLiteral("40%")}));
    const auto channels = [this] {
        QByteArray shown;
        EXPECT_TRUE(server.pactl({QStringLiteral("get-sink-volume"), QStringLiteral("vimo_test")}, &shown));
        return shown;
    };
    struct Step {
        float level;
        const char* left;
        const char* right;
    };
    for (const Step& step : {Step{0.5f, "50%", "25%"}, Step{0.0f, "0%", "0%"}, Step{0.6f, "60%", "30%"}}) {
        ASSERT_TRUE(output.setVolume(step.level)) << step.level;
        const QString shown = QString::fromUtf8(channels());
        const QRegularExpression levels(QStringLiteral("front-left: \\d+ /\\s+%1 .*front-right: \\d+ /\\s+%2 ")
                                            .arg(QLatin1String(step.left), QLatin1String(step.right)));
        EXPECT_TRUE(levels.match(shown).hasMatch()) << step.level << ": " << shown.toStdString();
    }
}

TEST_F(PulseOutputVolumeTest, AfterAFailureTheServerIsLeftAloneForTheBackOff)
{
    auto now = std::chrono::steady_clock::now();
    PulseOutputVolume patient(server.address(), 250ms, 5s, [&now] { return now; });
    ASSERT_TRUE(patient.read().volume); // connected before the server hangs
    server.pause();
    EXPECT_FALSE(patient.setMuted(true)); // a write has to reach the server
    EXPECT_EQ(patient.read().volume, std::nullopt) << "the connection is gone, and with it what it knew";
    server.resume();
    EXPECT_EQ(patient.read().volume, std::nullopt) << "answered from the failure, without asking";
    EXPECT_FALSE(patient.setMuted(true));
    now += 5s;
    EXPECT_TRUE(patient.read().volume);
}

// The sound server restarts (an update, a crash) while nothing is asked of it, and a phone asks
// while it is away: the back-off counts from when the loss was seen, not from that question.
TEST_F(PulseOutputVolumeTest, TheBackOffCountsFromTheLossOfTheServer)
{
    auto now = std::chrono::steady_clock::now();
    PulseOutputVolume patient(server.address(), 250ms, 5s, [&now] { return now; });
    ASSERT_TRUE(patient.read().volume);
    server.stop();
    QCoreApplication::processEvents(); // the closed connection is seen from the event loop
    now += 2s;
    EXPECT_EQ(patient.read().volume, std::nullopt) << "gone, and left alone";
    ASSERT_TRUE(server.start());
    now += 1s;
    EXPECT_EQ(patient.read().volume, std::nullopt) << "back, but within the back-off";
    now += 2s;
    EXPECT_TRUE(patient.read().volume) << "asked again once the back-off from the loss is over";
}

TEST_F(PulseOutputVolumeTest, FollowsAChangeOfDefaultSink)
{
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=other")}));
    ASSERT_TRUE(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("other"), QStringLiteral("10%")}));
    ASSERT_NEAR(output.volume().value_or(-1), 1.0f, 0.001f);

    ASSERT_TRUE(server.pactl({QStringLiteral("set-default-sink"), QStringLiteral("other")}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return std::fabs(output.volume().value_or(-1) - 0.1f) < 0.001f; }, 5'000));
    EXPECT_TRUE(output.setMuted(true));
    QByteArray mute;
    ASSERT_TRUE(server.pactl({QStringLiteral("get-sink-mute"), QStringLiteral("vimo_test")}, &mute));
    EXPECT_TRUE(mute.contains("no")) << mute.constData();
}

TEST_F(PulseOutputVolumeTest, NoSinkFailsEveryCall)
{
    ASSERT_NEAR(output.volume().value_or(-1), 1.0f, 0.001f); // keep a connection across the change
    QByteArray modules;
    ASSERT_TRUE(server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &modules));
    QByteArray nullSink;
    for (const QByteArray& line : modules.split('\n')) {
        if (line.contains("module-null-sink"))
            nullSink = line.split('\t').value(0);
    }
    ASSERT_FALSE(nullSink.isEmpty());
    ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), QString::fromLatin1(nullSink)}));

    EXPECT_TRUE(QTest::qWaitFor([this] { return output.volume() == std::nullopt; }, 5'000));
    EXPECT_EQ(output.isMuted(), std::nullopt);
    EXPECT_FALSE(output.setVolume(0.5f));
    EXPECT_FALSE(output.setMuted(true));
}

TEST_F(PulseOutputVolumeTest, AnswersWithoutAskingUntilTheServerReportsAChange)
{
    ASSERT_TRUE(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("vimo_test"), QStringLiteral("40%")}));
    ASSERT_NEAR(output.read().volume.value_or(-1), 0.4f, 0.001f);
    server.pause(); // from here a question to the server would go unanswered
    for (int i = 0; i < 3; ++i) {
        const OutputReading reading = output.read();
        EXPECT_NEAR(reading.volume.value_or(-1), 0.4f, 0.001f) << i;
        EXPECT_EQ(reading.muted, false) << i;
    }
    server.resume();
}

TEST_F(PulseOutputVolumeTest, FollowsChangesMadeElsewhere)
{
    ASSERT_TRUE(server.pactl(
        {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=other")}));
    ASSERT_TRUE(server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("other"), QStringLiteral("10%")}));
    ASSERT_NEAR(output.read().volume.value_or(-1), 1.0f, 0.001f); // following from here
    struct Step {
        const char* change;
        QStringList pactl;
        float volume;
        bool muted;
    };
    const Step steps[] = {
        {"the volume", {QStringLiteral("set-sink-volume"), QStringLiteral("vimo_test"), QStringLiteral("30%")}, 0.3f,
            false},
        {"the mute", {QStringLiteral("set-sink-mute"), QStringLiteral("vimo_test"), QStringLiteral("1")}, 0.3f, true},
        {"the default sink", {QStringLiteral("set-default-sink"), QStringLiteral("other")}, 0.1f, false},
        {"the new default's volume",
            {QStringLiteral("set-sink-volume"), QStringLiteral("other"), QStringLiteral("20%")}, 0.2f, false},
        {"the first sink again", {QStringLiteral("set-default-sink"), QStringLiteral("vimo_test")}, 0.3f, true},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(server.pactl(step.pactl)) << step.change;
        const auto followed = [&] {
            const OutputReading reading = output.read();
            return std::fabs(reading.volume.value_or(-1) - step.volume) < 0.001f && reading.muted == step.muted;
        };
        EXPECT_TRUE(QTest::qWaitFor(followed, 5'000)) << step.change;
    }
}

TEST_F(PulseOutputVolumeTest, AHungServerCostsOneDeadlinePerBackOff)
{
    ASSERT_TRUE(output.volume().has_value()); // connected before the server hangs
    server.pause();
    EXPECT_NEAR(output.volume().value_or(-1), 1.0f, 0.001f) << "known without asking";
    for (const bool connected : {true, false}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(output.setVolume(0.2f)) << connected;
        EXPECT_EQ(output.volume(), std::nullopt) << connected;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << connected;
    }
    server.resume();
    EXPECT_EQ(output.volume(), std::nullopt) << "within the back-off";
}

TEST(PulseOutputVolumeWithoutServerTest, FailsAtOnce)
{
    PulseOutputVolume output(QByteArrayLiteral("unix:/nonexistent/vimo/native"));
    EXPECT_EQ(output.volume(), std::nullopt);
    EXPECT_EQ(output.isMuted(), std::nullopt);
    EXPECT_FALSE(output.setVolume(0.5f));
    EXPECT_FALSE(output.setMuted(false));
}

} // namespace
} // namespace vimo
