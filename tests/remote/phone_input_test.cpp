// A phone's keys, text and pointer through the real input controller: what a phone asked for is
// posted only while the user's consent holds and while its session lasts, and a text being typed
// waits in the phone's connection, not in memory.
#include "remote/mac_input_controller.h"
#include "tests/fakes/fake_brightness_devices.h"
#include "tests/fakes/fake_input_trust.h"
#include "tests/fakes/fake_synthetic_input.h"
#include "tests/remote/remote_server_fixture.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace vimo::test {
namespace {

const QByteArray kDeviceKey(32, '\x11');
const QString kPhone = QStringLiteral("PHONE-1");

// Distinct characters, as a phone types a sentence in a script with many of them.
QString distinctText(int length)
{
    QString text;
    for (int index = 0; index < length; ++index)
        text += QChar(char16_t(0x4e00 + index));
    return text;
}

QJsonObject typing(const QString& text)
{
    return {{QStringLiteral("kind"), QStringLiteral("media")}, {QStringLiteral("name"), QStringLiteral("type")},
        {QStringLiteral("text"), text}};
}

struct PhoneInputTest : RemoteServerTest {
    FakeSyntheticInput synthetic;
    FakeInputTrust trust;
    FakeBrightnessDevices brightness;
    MacInputController controller{{synthetic, trust, brightness, timers}};

    PhoneInputTest() { inputController = &controller; }
    // The server lets go of its sessions' input as it ends: before the controller does.
    ~PhoneInputTest() override { server.reset(); }

    QString typed() const
    {
        QString text;
        for (const auto& event : synthetic.events) {
            if (const auto* piece = std::get_if<FakeSyntheticInput::Text>(&event))
                text += piece->text;
        }
        return text;
    }
};

TEST_F(PhoneInputTest, TypingStopsWhenThePhoneIsRemovedConsentEndsOrTheSessionCloses)
{
    struct Case {
        const char* name;
        std::function<void(PhoneInputTest&, FakeLink&)> meanwhile;
        bool sessionStays;
    };
    const Case cases[] = {
        {"the user removes the phone", [](PhoneInputTest& test, FakeLink&) { test.server->unpair(kPhone); }, false},
        {"the user withdraws consent", [](PhoneInputTest& test, FakeLink&) { test.trust.trusted = false; }, true},
        {"the phone hangs up", [](PhoneInputTest&, FakeLink& link) { ASSERT_TRUE(link.script->hangUp()); }, false},
        // A phone that polls: its query waits behind the text.
        {"the phone hangs up with a query waiting behind the text",
            [](PhoneInputTest&, FakeLink& link) {
                link.push(link.phone.seal(kind("queryState")));
                ASSERT_TRUE(link.script->hangUp());
            },
            false},
        {"the connection is reset with a query waiting behind the text",
            [](PhoneInputTest&, FakeLink& link) {
                link.push(link.phone.seal(kind("queryState")));
                ASSERT_TRUE(link.script->hangUp(QStringLiteral("Connection reset by peer")));
            },
            false},
    };
    const QString text = distinctText(150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        synthetic.events.clear();
        trust.trusted = true;
        started();
        FakeLink link = establish(kPhone, kDeviceKey);
        link.push(link.phone.seal(typing(text)));
        const QString before = typed();
        ASSERT_FALSE(before.isEmpty());
        ASSERT_LT(before.size(), text.size()) << "a long text is typed over several turns of the loop";

        c.meanwhile(*this, link);
        timers.advance(30);
        EXPECT_EQ(typed(), before) << "nothing more is typed";
        EXPECT_EQ(link.script->cancelled, !c.sessionStays);
        if (c.sessionStays) {
            const auto answer = link.phone.open(link.reply());
            ASSERT_TRUE(answer) << "the dropped text is answered like any other";
            EXPECT_EQ(answer->value(QLatin1String("inputReady")), QJsonValue(false));
        }
        server.reset();
    }
}

// Trust is a look at the consent file: a state reply looks once while input is ready (there is no
// hint then), and again for the hint only while it is not.
TEST_F(PhoneInputTest, AStateReplyLooksAtTheConsentOnceWhileInputIsReady)
{
    started();
    FakeLink link = establish(kPhone, kDeviceKey);
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        trust.trusted = trusted;
        trust.trustQuestions = 0;
        const auto state = link.ask(kind("queryState"));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->value(QLatin1String("inputReady")), QJsonValue(trusted));
        EXPECT_EQ(state->contains(QLatin1String("note")), !trusted);
        EXPECT_EQ(trust.trustQuestions, trusted ? 1 : 2);
    }
}

// The same over a real connection: the phone's end is heard although what it sent after the text
// waits unread, a query or three texts of nearly a frame each (more than the kernel holds for it).
TEST_F(PhoneInputTest, APhoneThatHangsUpOverARealConnectionStopsItsTextWhateverWaitsBehindIt)
{
    struct Case {
        const char* name;
        int textsBehind;
    };
    const Case cases[] = {{"a query", 0}, {"three full texts", 3}};
    trust.trusted = true;
    TcpConnectionListenerFactory loopback{kRemoteSocketOptions, timers, QHostAddress::LocalHost};
    make(loopback).start();
    ASSERT_TRUE(eventually([this] { return server->isListening(); }));
    storeDeviceKey(kPhone, kDeviceKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        synthetic.events.clear();
        TcpPhone phone;
        PhoneCodec codec;
        ASSERT_TRUE(openSession(phone, codec, server->port(), kPhone, kDeviceKey));
        const QString text = distinctText(2'000);
        const QByteArray textFrame = framed(codec.seal(typing(text)));
        QByteArray behind;
        for (int index = 0; index < c.textsBehind; ++index) {
            behind += framed(codec.seal(typing(distinctText(20'000))));
            ASSERT_GT(behind.size(), (index + 1) * 60'000);
        }
        if (c.textsBehind == 0)
            behind = framed(codec.seal(kind("queryState")));
        phone.sendRaw(textFrame + behind);
        ASSERT_TRUE(eventually([this] { return !typed().isEmpty(); }));

        phone.socket().disconnectFromHost();
        EXPECT_TRUE(eventually([this] { return server->sessionCount() == 0; })) << "the hang-up is heard";
        const QString before = typed();
        timers.advance(30);
        EXPECT_EQ(typed(), before) << "nothing more is typed";
        EXPECT_LT(before.size(), text.size());
    }
}

// A phone that sends text after text (each up to a frame's worth) has one of them pending at a
// time: a few more are read ahead (so that a hang-up behind them is heard), the rest waits in its
// connection, and other phones' keys and pointer are not held up.
TEST_F(PhoneInputTest, APhonesTextIsTypedBeforeItsNextFrameIsReadAndOthersTakeTurns)
{
    started();
    FakeLink typist = establish(kPhone, kDeviceKey);
    FakeLink other = establish(QStringLiteral("PHONE-2"), kDeviceKey);
    ASSERT_TRUE(other.ask(kind("queryState")));
    synthetic.typeLimit = 0; // no key is free yet
    const QString text = distinctText(21'000);
    qsizetype texts = 0;
    qsizetype frameSize = 0;
    for (; typist.script->hasPendingReceive() && texts < 20; ++texts) {
        const QByteArray box = typist.phone.seal(typing(text));
        frameSize = box.size() + 4;
        typist.push(box);
    }
    EXPECT_TRUE(typist.replies(false).isEmpty());
    EXPECT_GT(texts, 2) << "read ahead beyond the one that waits its turn";
    EXPECT_LE((texts - 2) * frameSize, RemoteChannel::kReadAhead + frameSize) << "the rest waits in the connection";

    synthetic.events.clear();
    other.push(other.phone.seal(
        {{QStringLiteral("kind"), QStringLiteral("pointer")}, {QStringLiteral("name"), QStringLiteral("click")}}));
    timers.advance(1);
    EXPECT_EQ(synthetic.events,
        (std::vector<FakeSyntheticInput::Event>{FakeSyntheticInput::Button{MouseButton::left, true, 1},
            FakeSyntheticInput::Button{MouseButton::left, false, 1}}));
    EXPECT_TRUE(other.ask(kind("queryState")));

    synthetic.typeLimit = std::numeric_limits<qsizetype>::max();
    timers.advance(1);
    EXPECT_EQ(typed(), text.repeated(texts));
    const QList<QByteArray> answers = typist.replies(false);
    ASSERT_EQ(answers.size(), texts) << "each answered once its text is typed";
    EXPECT_TRUE(std::all_of(
        answers.begin(), answers.end(), [&typist](const QByteArray& answer) { return typist.phone.open(answer); }));
    EXPECT_TRUE(typist.script->hasPendingReceive());
    EXPECT_TRUE(typist.ask(kind("queryState")));
}

// A phone that hangs up while its drag's end still waits behind another phone's text leaves no
// button held.
TEST_F(PhoneInputTest, APhoneThatHangsUpBeforeItsDragEndIsPostedLeavesNoButtonHeld)
{
    const auto pointer = [](const char* name) {
        return QJsonObject{
            {QStringLiteral("kind"), QStringLiteral("pointer")}, {QStringLiteral("name"), QLatin1String(name)}};
    };
    started();
    FakeLink dragger = establish(kPhone, kDeviceKey);
    FakeLink typist = establish(QStringLiteral("PHONE-2"), kDeviceKey);
    dragger.push(dragger.phone.seal(pointer("dragBegin")));
    timers.advance(1);
    ASSERT_EQ(synthetic.events,
        (std::vector<FakeSyntheticInput::Event>{FakeSyntheticInput::Button{MouseButton::left, true, 1}}));

    synthetic.events.clear();
    synthetic.typeLimit = 0; // the text waits for a free key, and the queue with it
    typist.push(typist.phone.seal(typing(distinctText(10))));
    dragger.push(dragger.phone.seal(pointer("dragEnd")));
    dragger.script->deliver({}, true);
    timers.advance(30);
    EXPECT_EQ(synthetic.events,
        (std::vector<FakeSyntheticInput::Event>{FakeSyntheticInput::Button{MouseButton::left, false, 1}}))
        << "the held button is let go once";
}

} // namespace
} // namespace vimo::test
