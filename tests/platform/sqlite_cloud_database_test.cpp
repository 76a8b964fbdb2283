#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/cloud/sqlite_cloud_store.h"
#include "platform/cloud/sqlite_connection.h"
#include "tests/fakes/console_capture.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <limits>
#include <thread>

namespace vimo {
namespace {

using test::runTask;

CloudRecord sample(const QString& name, CloudValue value = qint64(1))
{
    CloudRecord record(QStringLiteral("DeviceSnapshot"), name);
    record.setValue(QStringLiteral("value"), std::move(value));
    return record;
}

class SqliteCloudDatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir directory;
    QString file = directory.filePath(QStringLiteral("cloud.sqlite"));

    // What another writer of the shared file can do to it, outside this code.
    void plant(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    qint64 countOf(const char* table)
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* query = nullptr;
        EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray sql = QByteArrayLiteral("SELECT count(*) FROM ") + table;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &query, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        const qint64 count = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int64(query, 0) : -1;
        sqlite3_finalize(query);
        sqlite3_close(db);
        return count;
    }
};

// Never ends unless stopped.
constexpr char kEndlessQuery[]
    = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

// A trigger that would hold the write lock for good, planted by another writer of the file: our
// save ends at once with a failure, said once, and neither the trigger nor anything else runs.
TEST_F(SqliteCloudDatabaseTest, AFileHoldingObjectsWeDoNotMakeIsRefusedOnceAndNothingOfItRuns)
{
    const struct {
        const char* name;
        const char* planted;
        const char* refused; // as the console line names it
    } cases[] = {
        {"looping trigger",
            "CREATE TABLE ran (x); CREATE TRIGGER spin BEFORE INSERT ON fields BEGIN INSERT INTO ran VALUES (1); "
            "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); "
            "END;",
            "trigger spin"},
        {"view", "CREATE VIEW newest AS SELECT * FROM records", "view newest"},
        {"index", "CREATE INDEX by_type ON records (type)", "index by_type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDirectory;
        file = caseDirectory.filePath(QStringLiteral("cloud.sqlite"));
        SqliteCloudDatabase database(file);
        runTask(database.modifyRecords({sample(QStringLiteral("before"))}, {}));
        plant(c.planted);

        test::ConsoleCapture capture;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                runTask(database.modifyRecords({sample(QStringLiteral("after"))}, {}), std::chrono::seconds(1));
                ADD_FAILURE() << "the save went through";
            } catch (const CloudError& error) {
                EXPECT_TRUE(error.description().contains(QString::fromLatin1(c.refused))) << error.what();
            }
        }
        EXPECT_THROW(runTask(database.fetchRecord(QStringLiteral("before"))), CloudError);
        ASSERT_EQ(capture.lines().size(), 1) << capture.lines().join(u'\n').toStdString();
        EXPECT_TRUE(capture.lines().first().startsWith(QStringLiteral("🟡 [SYNC] The cloud database holds objects")));
        EXPECT_TRUE(capture.lines().first().contains(QString::fromLatin1(c.refused)));
        EXPECT_EQ(countOf("fields WHERE record_name = 'after'"), 0);
    }
}

// ANALYZE, run on the file by any program, makes SQLite's own statistics tables: they are no
// foreign objects, and the file stays in use.
TEST_F(SqliteCloudDatabaseTest, SqlitesOwnStatisticsTablesAreNoReasonToRefuseTheFile)
{
    SqliteCloudDatabase database(file);
    runTask(database.modifyRecords({sample(QStringLiteral("before"))}, {}));
    plant("ANALYZE");
    ASSERT_EQ(countOf("sqlite_schema WHERE name = 'sqlite_stat1'"), 1);

    test::ConsoleCapture capture;
    const CloudModifyResult saved = runTask(database.modifyRecords({sample(QStringLiteral("after"))}, {}));
    EXPECT_FALSE(saved.saveResults.value(QStringLiteral("after")).has_value());
    EXPECT_EQ(runTask(database.fetchRecord(QStringLiteral("before"))).recordName(), QStringLiteral("before"));
    EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join(u'\n').toStdString();
}

// Below the refusal, the connection itself runs nothing of the file's schema and stops a job
// that runs past its limit.
TEST_F(SqliteCloudDatabaseTest, AConnectionRunsNoTriggerOrViewOfTheFileAndStopsAJobPastItsLimit)
{
    plant("CREATE TABLE t (x); CREATE TABLE ran (x); CREATE VIEW v AS SELECT x FROM t;"
          "CREATE TRIGGER marker AFTER INSERT ON t BEGIN INSERT INTO ran VALUES (1); END;");
    // Connections are never opened on the main thread.
    QStringList outcome;
    std::thread worker([this, &outcome] {
        QStringList& failures = outcome;
        sqlite::Connection connection(file, std::chrono::milliseconds(200));
        connection.execute("INSERT INTO t VALUES (1)");
        for (const char* sql :
            {"SELECT * FROM v", "PRAGMA writable_schema = ON; DELETE FROM sqlite_schema", kEndlessQuery}) {
            try {
                connection.startJob();
                connection.execute(sql);
                failures.append(QStringLiteral("ran: ") + QString::fromLatin1(sql));
            } catch (const CloudError& error) {
                failures.append(error.description());
            }
        }
    });
    worker.join();
    EXPECT_EQ(countOf("t"), 1);
    EXPECT_EQ(countOf("ran"), 0) << "the trigger ran";
    ASSERT_EQ(outcome.size(), 3);
    EXPECT_FALSE(outcome.at(0).startsWith(QStringLiteral("ran:"))) << "a view was read";
    EXPECT_FALSE(outcome.at(1).startsWith(QStringLiteral("ran:"))) << "the schema was written";
    EXPECT_TRUE(outcome.at(2).startsWith(QStringLiteral("The cloud database did not finish in time")))
        << outcome.at(2).toStdString();
}

TEST_F(SqliteCloudDatabaseTest, FindsItsFileInTheEnvironmentOrTheDataFolder)
{
    const QByteArray previous = qgetenv(SqliteCloudDatabase::kPathVariable);
    qunsetenv(SqliteCloudDatabase::kPathVariable);
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(SqliteCloudDatabase::defaultPath(), dataHome + QStringLiteral("/VimoLink/cloud.sqlite"));

    const QString elsewhere = directory.filePath(QStringLiteral("nested/shared.sqlite"));
    qputenv(SqliteCloudDatabase::kPathVariable, elsewhere.toUtf8());
    EXPECT_EQ(SqliteCloudDatabase::defaultPath(), elsewhere);
    qputenv(SqliteCloudDatabase::kPathVariable, previous);
    if (previous.isEmpty())
        qunsetenv(SqliteCloudDatabase::kPathVariable);

    // The first request makes the folder, for the user alone, and the file.
    SqliteCloudDatabase database(elsewhere);
    EXPECT_EQ(runTask(database.accountStatus()), CloudAccountStatus::available);
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    const QFile::Permissions folder = QFileInfo(QFileInfo(elsewhere).absolutePath()).permissions();
    EXPECT_TRUE(folder.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(folder
        & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther));
}

TEST_F(SqliteCloudDatabaseTest, AnExistingFolderOpenToOtherUsersIsWarnedAbout)
{
    const struct {
        QFile::Permissions mode;
        bool warned;
    } cases[] = {
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, false},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                | QFile::ExeOther,
            true},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther, true},
    };
    const QString folder = directory.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ASSERT_TRUE(QFile::setPermissions(folder, c.mode));
        test::ConsoleCapture capture;
        const SqliteCloudDatabase database(QDir(folder).filePath(QStringLiteral("cloud.sqlite")));
        if (c.warned) {
            ASSERT_EQ(capture.lines().size(), 1);
            EXPECT_TRUE(
                capture.lines().first().startsWith(QStringLiteral("🟡 [SYNC] The folder of the cloud records")));
        } else {
            EXPECT_TRUE(capture.lines().isEmpty());
        }
    }
}

TEST_F(SqliteCloudDatabaseTest, AFileThatCannotBeOpenedFailsEveryRequestWithADescription)
{
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(file));
    SqliteCloudDatabase database(file);

    EXPECT_EQ(runTask(database.accountStatus()), CloudAccountStatus::couldNotDetermine);
    for (const auto& request : std::initializer_list<std::function<void()>>{
             [&] { runTask(database.fetchRecord(QStringLiteral("main"))); },
             [&] { runTask(database.fetchRecords({QStringLiteral("main")})); },
             [&] { runTask(database.modifyRecords({sample(QStringLiteral("a"))}, {})); },
             [&] { runTask(database.userRecordName()); },
             [&] { runTask(database.registerForPushes()); },
         }) {
        try {
            request();
            ADD_FAILURE() << "a request succeeded";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), CloudErrorCode::serviceUnavailable);
            EXPECT_TRUE(error.description().contains(file)) << error.description().toStdString();
        }
    }
}

TEST_F(SqliteCloudDatabaseTest, RefusesNumbersItCouldNotGiveBack)
{
    SqliteCloudDatabase database(file);
    const CloudModifyResult result = runTask(database.modifyRecords(
        {sample(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()),
            sample(QStringLiteral("inf"), CloudList{CloudDate{std::numeric_limits<double>::infinity()}}),
            sample(QStringLiteral("fine"), 1.5)},
        {}));
    for (const char* name : {"nan", "inf"}) {
        const auto failure = result.saveResults.value(QString::fromLatin1(name));
        ASSERT_TRUE(failure.has_value()) << name;
        EXPECT_EQ(failure->code(), CloudErrorCode::invalidArguments);
    }
    EXPECT_FALSE(result.saveResults.value(QStringLiteral("fine")).has_value());
    EXPECT_THROW(runTask(database.fetchRecord(QStringLiteral("nan"))), CloudError);
}

// Values this adapter never writes, put into the file by another program: each reads as an
// absent field, never as a made-up value or one that a later save would refuse.
TEST_F(SqliteCloudDatabaseTest, StoredValuesItWouldNeverWriteReadAsAbsent)
{
    SqliteCloudDatabase database(file);
    runTask(database.modifyRecords({sample(QStringLiteral("damaged"), 1.5)}, {}));
    const struct {
        const char* key;
        int kind;
        const char* value; // SQL
    } damaged[] = {
        {"infiniteReal", 3, "9e999"},
        {"infiniteDate", 4, "-9e999"},
        {"listWithMalformedInteger", 6, "CAST('[[2,\"12x\"]]' AS BLOB)"},
        {"listWithIntegerNotAsText", 6, "CAST('[[2,12]]' AS BLOB)"},
        {"listWithTextForADate", 6, "CAST('[[4,\"soon\"]]' AS BLOB)"},
        {"listWithBadBase64", 6, "CAST('[[5,\"@@\"]]' AS BLOB)"},
        {"listWithNumberForText", 6, "CAST('[[1,5]]' AS BLOB)"},
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    for (const auto& d : damaged) {
        const QByteArray sql
            = QByteArrayLiteral("INSERT INTO fields (record_name, key, kind, value) VALUES ('damaged', '") + d.key
            + "', " + QByteArray::number(d.kind) + ", " + d.value + ")";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    const char* wellFormedList = "INSERT INTO fields (record_name, key, kind, value) VALUES "
                                 "('damaged', 'list', 6, CAST('[[2,\"-12\"],[4,700000000.5],[5,\"AAE=\"]]' AS BLOB))";
    EXPECT_EQ(sqlite3_exec(db, wellFormedList, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    const CloudRecord record = runTask(database.fetchRecord(QStringLiteral("damaged")));
    for (const auto& d : damaged)
        EXPECT_EQ(record.value(QString::fromLatin1(d.key)), nullptr) << d.key;
    EXPECT_EQ(record.fields().value(QStringLiteral("value")), CloudValue(1.5));
    EXPECT_EQ(record.fields().value(QStringLiteral("list")),
        CloudValue(CloudList{qint64(-12), CloudDate{700000000.5}, QByteArray("\x00\x01", 2)}));
}

// SQLite counts a text's characters only up to its first NUL: a long text with a NUL near its
// start is still over the bound, whether its bytes are far over it or only a little, and is not
// handed over.
TEST_F(SqliteCloudDatabaseTest, ATextWithANulIsBoundedByItsBytes)
{
    SqliteCloudDatabase database(file);
    const QString hidden = QStringLiteral("a") + QChar(u'\0') + QString(5'000'000, QChar(u'n'));
    const QString slightlyOver = QStringLiteral("a") + QChar(u'\0') + QString(2'000, QChar(u'n'));
    const QString shortWithNul = QStringLiteral("b") + QChar(u'\0') + QStringLiteral("c");
    CloudRecord record(QStringLiteral("DeviceSnapshot"), QStringLiteral("r"));
    record.setValue(QStringLiteral("hidden"), hidden);
    record.setValue(QStringLiteral("slightlyOver"), slightlyOver);
    record.setValue(QStringLiteral("short"), shortWithNul);
    runTask(database.modifyRecords({record}, {}));

    const CloudDatabase::Digest digest = [](const QList<CloudFetchResult>& results) -> std::any {
        return std::get<CloudRecord>(results.first().outcome);
    };
    const auto bounded = std::any_cast<CloudRecord>(
        runTask(database.fetchRecordsDigested({QStringLiteral("r")}, CloudFetchBounds{1024}, digest)));
    EXPECT_EQ(bounded.overlongKeys(), (QSet<QString>{QStringLiteral("hidden"), QStringLiteral("slightlyOver")}));
    EXPECT_EQ(bounded.fields().value(QStringLiteral("short")), CloudValue(shortWithNul));
    EXPECT_EQ(runTask(database.fetchRecord(QStringLiteral("r"))).fields(), record.fields());
}

TEST_F(SqliteCloudDatabaseTest, KeepsRecordsAndTheUserAcrossRestarts)
{
    QString user;
    {
        SqliteCloudDatabase first(file);
        user = runTask(first.userRecordName());
        runTask(first.modifyRecords({sample(QStringLiteral("kept"))}, {}));
    }
    SqliteCloudDatabase again(file);
    EXPECT_EQ(runTask(again.userRecordName()), user);
    EXPECT_TRUE(user.startsWith(u'_')) << user.toStdString();
    EXPECT_EQ(runTask(again.fetchRecord(QStringLiteral("kept"))).fields(), sample(QStringLiteral("kept")).fields());
}

TEST_F(SqliteCloudDatabaseTest, OverlappingWritersOfTwoDevicesAllSucceed)
{
    SqliteCloudDatabase mac(file);
    SqliteCloudDatabase phone(file);
    runTask(mac.accountStatus()); // the file exists before the rush

    std::vector<QCoro::Task<CloudModifyResult>> writes;
    for (int i = 0; i < 16; ++i) {
        SqliteCloudDatabase& device = i % 2 ? mac : phone;
        writes.push_back(device.modifyRecords({sample(QStringLiteral("r%1").arg(i % 4), qint64(i))}, {}));
    }
    for (auto& write : writes) {
        const CloudModifyResult result = runTask(std::move(write));
        ASSERT_EQ(result.saveResults.size(), 1);
        EXPECT_FALSE(result.saveResults.cbegin()->has_value());
    }
    EXPECT_EQ(runTask(mac.fetchRecords(
                          {QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}))
                  .size(),
        4);
}

// Two connections make one new file together: while one holds its write lock (switching the file to
// the write-ahead log, or making the tables), the other's own switch fails at once, since SQLite
// does not wait for that lock once the file has been read. That connection asks again until the
// lock is free instead of failing its job.
TEST_F(SqliteCloudDatabaseTest, ANewFileThatAnotherConnectionHoldsIsOpenedOnceItIsFree)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
    // As another device's connection does: its commit waits while the opener reads the file.
    sqlite3_busy_timeout(other, 10'000);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::optional<QString> failure;
    std::atomic_bool opened = false;
    std::thread opening([&] {
        try {
            sqlite::Connection connection(file);
            sqlite::CloudStore store(connection);
            opened = true;
        } catch (const CloudError& error) {
            failure = error.description();
        }
    });
    // Held for a moment, as the other connection's own work on the new file takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(opened);
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    opening.join();
    sqlite3_close(other);
    EXPECT_FALSE(failure) << failure.value_or(QString()).toStdString();
    EXPECT_TRUE(opened);
}

// A statement of a bounded fetch hands over nothing larger than the bound, whatever its SQL
// selects: were the bound ever measured after the value is read rather than where it is stored,
// the fetch would fail here instead of reading megabytes.
TEST(SqliteStatement, HandsOverNoValueLargerThanItsLimit)
{
    std::thread([] {
        sqlite::Connection connection(QStringLiteral(":memory:"));
        sqlite::Statement query = connection.prepare(
            "SELECT zeroblob(2000), 'short', printf('%.*c', 2000, 'x'), printf('%.*c', 2000, 'y')");
        for (const int column : {0, 1, 2})
            query.limitHandedOverBytes(column, 1000);
        ASSERT_TRUE(query.step());
        EXPECT_EQ(query.text(1), QStringLiteral("short"));
        EXPECT_THROW(query.blob(0), CloudError);
        EXPECT_THROW(query.value(2), CloudError);
        EXPECT_EQ(query.text(3), QString(2000, QChar(u'y'))); // no limit of its own
    }).join();
}

// The file system tells of the other device's write; nothing is polled.
TEST_F(SqliteCloudDatabaseTest, AnotherDevicesChangesAreDeliveredWithoutPolling)
{
    SqliteCloudDatabase mac(file);
    SqliteCloudDatabase phone(file);
    runTask(mac.saveSubscription({QStringLiteral("vimo-device-changes"), QStringLiteral("DeviceSnapshot")}));
    test::ConsoleCapture capture;
    runTask(mac.registerForPushes());
    runTask(mac.registerForPushes()); // once is enough; a second call changes nothing
    QSignalSpy pushes(&mac, &CloudDatabase::pushReceived);

    runTask(phone.modifyRecords({sample(QStringLiteral("phone"))}, {}));
    // The one test that lets the notices' timer run.
    EXPECT_TRUE(pushes.wait(5000));
    EXPECT_EQ(pushes.count(), 1);
    runTask(phone.modifyRecords({sample(QStringLiteral("phone"), qint64(2))}, {}));
    EXPECT_TRUE(pushes.wait(5000));
    EXPECT_EQ(pushes.count(), 2);
    EXPECT_TRUE(capture.lines().isEmpty()) << "fell back to polling: " << capture.lines().join(u'\n').toStdString();
}

// Another program deletes the file (as a user starting afresh would) and makes it anew: pushes
// follow the new file, the upload that made it included.
TEST_F(SqliteCloudDatabaseTest, PushesGoOnWhenAnotherProcessReplacesTheFile)
{
    SqliteCloudDatabase mac(file);
    runTask(mac.saveSubscription({QStringLiteral("vimo-device-changes"), QStringLiteral("DeviceSnapshot")}));
    runTask(mac.registerForPushes());
    QSignalSpy pushes(&mac, &CloudDatabase::pushReceived);
    const auto uploadFromAnotherProcess = [&](const QString& name) {
        QProcess phone;
        phone.start(QStringLiteral(VIMO_PROCESS_HELPER), {QStringLiteral("upload"), file, name});
        return phone.waitForFinished(60'000) && phone.exitStatus() == QProcess::NormalExit && phone.exitCode() == 0;
    };

    ASSERT_TRUE(uploadFromAnotherProcess(QStringLiteral("before")));
    runTask(mac.checkForChanges());
    EXPECT_EQ(pushes.count(), 1);

    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QString::fromLatin1(suffix));
    ASSERT_TRUE(uploadFromAnotherProcess(QStringLiteral("after")));
    test::ConsoleCapture capture;
    runTask(mac.checkForChanges());
    EXPECT_EQ(pushes.count(), 2);
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines().first().contains(QStringLiteral("was replaced")));

    ASSERT_TRUE(uploadFromAnotherProcess(QStringLiteral("later")));
    runTask(mac.checkForChanges());
    EXPECT_EQ(pushes.count(), 3);
    runTask(mac.checkForChanges());
    EXPECT_EQ(pushes.count(), 3) << "one push per change";
    // Our own requests reach the same new file.
    EXPECT_EQ(runTask(mac.fetchRecord(QStringLiteral("later"))).recordName(), QStringLiteral("later"));
}

} // namespace
} // namespace vimo
