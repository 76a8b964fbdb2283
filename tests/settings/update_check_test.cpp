#include "platform/http/network_http_client.h"
#include "settings/mac_update_checker.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/fake_preferred_languages.h"
#include "tests/settings/tls_test_server.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace vimo {
namespace {

using Kind = UpdateState::Kind;

// Short bounds, so silence and drips fail fast; the rule is the same as with the real ones.
constexpr HttpLimits kTestLimits{.idleSeconds = 0.5, .totalSeconds = 2, .maxBodyBytes = 64 * 1024};

class UpdateCheck : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_certificate = std::make_unique<test::TestCertificate>(test::TestCertificate::make());
    }
    static void TearDownTestSuite() { s_certificate.reset(); }

    void answer(QByteArray bytes)
    {
        server.setScript([bytes](QSslSocket& socket) {
            socket.write(bytes);
            socket.disconnectFromHost();
        });
    }

    HttpResult get(const QString& path = "downloads/mac-version.json")
    {
        return test::runTask(client.get(server.url(path), kTestLimits));
    }

    static inline std::unique_ptr<test::TestCertificate> s_certificate;
    test::TlsTestServer server{*s_certificate};
    NetworkHttpClient client{{s_certificate->certificate}};
};

bool failed(const HttpResult& result)
{
    return std::holds_alternative<HttpFailure>(result);
}

TEST_F(UpdateCheck, AdapterReturnsStatusAndBody)
{
    for (int status : {200, 304, 404, 500}) {
        answer(test::httpAnswer(status, "{\"version\":\"1.5\"}"));
        const HttpResult result = get();
        ASSERT_FALSE(failed(result)) << status << " " << std::get<HttpFailure>(result).reason.toStdString();
        EXPECT_EQ(std::get<HttpResponse>(result).status, status);
        if (status != 304) {
            EXPECT_EQ(std::get<HttpResponse>(result).body, "{\"version\":\"1.5\"}") << status;
        }
    }
}

TEST_F(UpdateCheck, AdapterFailures)
{
    QByteArray bomb = qCompress(QByteArray(4 * 1024 * 1024, '\0'), 9).mid(4); // zlib stream for "deflate"
    const struct {
        const char* name;
        test::TlsTestServer::Script script;
        // What the console line says, where it matters.
        const char* reason = nullptr;
    } cases[] = {
        {"silence", [](QSslSocket&) {}, "no answer came within 0.5 s"},
        {"close mid-body",
            [](QSslSocket& socket) {
                socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"version\"");
                socket.flush();
                socket.disconnectFromHost();
            }},
        {"slow drip past the whole-request bound",
            [](QSslSocket& socket) {
                socket.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
                auto* drip = new QTimer(&socket);
                QObject::connect(drip, &QTimer::timeout, &socket, [&socket] { socket.write(" "); });
                drip->start(200);
            }},
        {"body over the cap",
            [](QSslSocket& socket) {
                socket.write(test::httpAnswer(200, QByteArray(64 * 1024 + 1, 'x')));
                socket.disconnectFromHost();
            }},
        {"announced length over the cap",
            [](QSslSocket& socket) { socket.write("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n{}"); }},
        {"compressed bomb",
            [bomb](QSslSocket& socket) {
                socket.write(test::httpAnswer(200, bomb, {"Content-Encoding: deflate"}));
                socket.disconnectFromHost();
            }},
        {"redirect to http",
            [](QSslSocket& socket) {
                socket.write(test::httpAnswer(302, "", {"Location: http://127.0.0.1:1/downloads/mac-version.json"}));
                socket.disconnectFromHost();
            }},
        {"garbage instead of HTTP",
            [](QSslSocket& socket) {
                socket.write("\x01\x02 not http at all\r\n\r\n");
                socket.disconnectFromHost();
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setScript(c.script);
        const HttpResult result = get();
        ASSERT_TRUE(failed(result));
        if (c.reason) {
            EXPECT_EQ(std::get<HttpFailure>(result).reason, QString::fromUtf8(c.reason));
        }
    }
}

TEST_F(UpdateCheck, AdapterRefusesAnUntrustedCertificate)
{
    answer(test::httpAnswer(200, "{\"version\":\"1.5\"}"));
    NetworkHttpClient untrusting;
    const HttpResult result = test::runTask(untrusting.get(server.url("downloads/mac-version.json"), kTestLimits));
    EXPECT_TRUE(failed(result));
}

struct CheckerRig {
    NetworkHttpClient& client;
    test::FakePreferredLanguages languages;
    std::unique_ptr<MacUpdateChecker> checker;

    CheckerRig(NetworkHttpClient& http, QString base, QString version = "1.4", QString build = "20") : client(http)
    {
        checker = std::make_unique<MacUpdateChecker>(MacUpdateChecker::Sources{
            client, languages, std::move(base), std::move(version), std::move(build), kTestLimits});
    }
};

TEST_F(UpdateCheck, CheckerOutcomes)
{
    const struct {
        const char* name;
        QByteArray answer;
        UpdateState expected;
    } cases[] = {
        {"newer version", test::httpAnswer(200, R"({"version":"1.5"})"), UpdateState::available("1.5")},
        {"newer build", test::httpAnswer(200, R"({"version":"1.4","build":21})"), UpdateState::available("1.4")},
        {"same build", test::httpAnswer(200, R"({"version":"1.4","build":20})"), UpdateState::of(Kind::upToDate)},
        {"older", test::httpAnswer(200, R"({"version":"1.3","build":99})"), UpdateState::of(Kind::upToDate)},
        {"304 with a body", test::httpAnswer(304, R"({"version":"1.5"})"), UpdateState::of(Kind::failed)},
        {"404 with a body", test::httpAnswer(404, R"({"version":"1.5"})"), UpdateState::of(Kind::failed)},
        {"unreadable manifest", test::httpAnswer(200, R"({"version":1.5})"), UpdateState::of(Kind::failed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.answer);
        CheckerRig rig(client, server.base());
        QSignalSpy changes(rig.checker.get(), &MacUpdateChecker::stateChanged);
        EXPECT_EQ(rig.checker->state(), UpdateState::of(Kind::idle));
        test::runTask(rig.checker->check());
        EXPECT_EQ(rig.checker->state(), c.expected);
        EXPECT_EQ(changes.count(), 2); // checking, then the outcome
    }
}

TEST_F(UpdateCheck, FailuresPrintOneConsoleLine)
{
    test::ConsoleCapture console;
    server.setScript([](QSslSocket&) {}); // silence
    CheckerRig rig(client, server.base());
    test::runTask(rig.checker->check());
    EXPECT_EQ(rig.checker->state(), UpdateState::of(Kind::failed));
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines()[0].startsWith("🟡 [UPDATE] Update check failed: "))
        << console.lines()[0].toStdString();
}

TEST_F(UpdateCheck, RefusedBaseFailsAtOnceWithoutARequest)
{
    test::ConsoleCapture console;
    CheckerRig rig(client, "http://127.0.0.1/");
    test::runTask(rig.checker->check());
    EXPECT_EQ(rig.checker->state(), UpdateState::of(Kind::failed));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(rig.checker->supportURL().isEmpty());
    EXPECT_TRUE(rig.checker->downloadURL().isEmpty());
}

TEST_F(UpdateCheck, CheckerDestroyedMidCheckIsNotTouched)
{
    server.setScript([](QSslSocket& socket) {
        QTimer::singleShot(300, &socket, [&socket] {
            socket.write(test::httpAnswer(200, R"({"version":"9"})"));
            socket.disconnectFromHost();
        });
    });
    CheckerRig rig(client, server.base());
    QCoro::Task<> running = rig.checker->check();
    EXPECT_EQ(rig.checker->state(), UpdateState::of(Kind::checking));
    rig.checker.reset();
    test::runTask(std::move(running)); // ends without touching the destroyed checker (ASan)
}

TEST(UpdateChecker, CurrentVersionAndPages)
{
    NetworkHttpClient client;
    const struct {
        QString version;
        QString build;
        QString shownVersion;
        qint64 shownBuild;
    } cases[] = {{"1.4", "20", "1.4", 20}, {"", "", "1.0", 0}, {"2.0", "x1", "2.0", 0}, {"2.0", "-3", "2.0", -3}};
    for (const auto& c : cases) {
        CheckerRig rig(client, "https://vimolink.example/", c.version, c.build);
        EXPECT_EQ(rig.checker->currentVersion(), c.shownVersion);
        EXPECT_EQ(rig.checker->currentBuild(), c.shownBuild);
    }
    CheckerRig rig(client, "https://vimolink.example/");
    rig.languages.list = {"ru-RU", "en-US"};
    EXPECT_EQ(rig.checker->aboutURL().toString(), "https://vimolink.example/ru/apps/vimo-link/about.html");
    rig.languages.list = {};
    EXPECT_EQ(rig.checker->supportURL().toString(), "https://vimolink.example/en/support.html");
}

} // namespace
} // namespace vimo
