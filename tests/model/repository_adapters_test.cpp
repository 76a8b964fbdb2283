// Two computers edit the shared directory at the same moment, against the fake, the SQLite file and
// a PostgreSQL server alike: however their requests interleave, no edit overwrites the other's.
#include "model/device_identity.h"
#include "model/device_repository.h"
#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/fakes/fake_cloud_database.h"
#include "tests/fakes/gated_cloud_database.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "tests/support/eventually.h"
#include "tests/support/postgres_server.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace vimo {
namespace {

using test::CloudRequest;
using test::runTask;

const QString kMain = QStringLiteral("main");

// The databases of one user's computers: each call is another computer's connection.
class SharedCloud {
public:
    virtual ~SharedCloud() = default;
    virtual std::shared_ptr<CloudDatabase> connect() = 0;
    // Why the database cannot be had here, if it cannot.
    virtual QString missingService() const { return {}; }
};

class FakeCloud final : public SharedCloud {
public:
    std::shared_ptr<CloudDatabase> connect() override { return std::make_shared<test::FakeCloudDatabase>(m_storage); }

private:
    std::shared_ptr<test::FakeCloudStorage> m_storage = std::make_shared<test::FakeCloudStorage>();
};

class SqliteCloud final : public SharedCloud {
public:
    std::shared_ptr<CloudDatabase> connect() override
    {
        return std::make_shared<SqliteCloudDatabase>(m_folder.filePath(QStringLiteral("cloud.sqlite")));
    }

private:
    QTemporaryDir m_folder;
};

// One server for the program, a database of its own for each case.
class PostgresCloud final : public SharedCloud {
public:
    static void stopServer() { server().reset(); }

    std::shared_ptr<CloudDatabase> connect() override
    {
        return std::make_shared<PostgresCloudDatabase>(server()->uri(m_database));
    }
    QString missingService() const override
    {
        if (!server()->isRunning())
            return QStringLiteral("PostgreSQL: ") + server()->problem();
        return m_database.isEmpty() ? QStringLiteral("PostgreSQL: no database could be made") : QString();
    }

private:
    static std::unique_ptr<test::PostgresServer>& server()
    {
        static std::unique_ptr<test::PostgresServer> shared = std::make_unique<test::PostgresServer>();
        return shared;
    }

    QString m_database = server()->isRunning() ? server()->createDatabase() : QString();
};

// One computer: its own identity, its own connection, its requests behind gates.
struct Computer {
    Computer(const QString& id, std::shared_ptr<CloudDatabase> database)
        : cloud(std::make_shared<test::GatedCloudDatabase>(std::move(database)))
    {
        defaults.setValue(QString::fromLatin1(DeviceIdentity::kKey), id);
        identity.settle();
        repository = DeviceRepository::create(
            DevicePersistence(defaults), cloud, identity, QStringLiteral("iCloud.test.vimo"));
    }

    test::InMemoryUserDefaults defaults;
    DeviceIdentity identity{defaults};
    std::shared_ptr<test::GatedCloudDatabase> cloud;
    std::shared_ptr<DeviceRepository> repository;
};

// What a computer does, and where it waits for the other: at its request of that kind after as
// many of them went through.
struct Step {
    enum class Edit { uploadItself, deleteD, fetch } edit;
    std::optional<CloudRequest> holdAt = std::nullopt;
    int passesBefore = 0;
};

QCoro::Task<void> run(std::shared_ptr<DeviceRepository> repository, Step::Edit edit, QString id)
{
    switch (edit) {
    case Step::Edit::uploadItself: co_await repository->upload(test::device(id)); break;
    case Step::Edit::deleteD: co_await repository->deleteRecords(QStringList(QStringLiteral("D"))); break;
    case Step::Edit::fetch: co_await repository->fetchAll(); break;
    }
}

struct BackendParam {
    const char* name;
    std::function<std::unique_ptr<SharedCloud>()> make;
};

class RepositoryOnEachAdapter : public ::testing::TestWithParam<BackendParam> {
protected:
    static void TearDownTestSuite() { PostgresCloud::stopServer(); }
};

QStringList listed(CloudDatabase& database)
{
    QStringList names = DeviceRepository::deviceRecordNames(runTask(database.fetchRecord(kMain)));
    names.sort();
    return names;
}

TEST_P(RepositoryOnEachAdapter, NoEditOfTheDirectoryOverwritesAnotherThatItDidNotRead)
{
    // The waiter starts and waits at its hold; the other runs until its own hold or its end; then
    // the waiter ends, then the other.
    const struct {
        const char* name;
        bool dListed;
        bool dStored;
        const char* waiter;
        Step waiterStep;
        Step otherStep;
        QStringList listedAfter;
    } cases[] = {
        {"add/add: both start together; B read the empty directory before A listed itself", false, false, "B",
            {Step::Edit::uploadItself, CloudRequest::modifyRecords}, {Step::Edit::uploadItself},
            {QStringLiteral("A"), QStringLiteral("B")}},
        {"add/remove: B read the directory to take D out of it before A listed itself", true, true, "B",
            {Step::Edit::deleteD, CloudRequest::fetchRecords}, {Step::Edit::uploadItself}, {QStringLiteral("A")}},
        {"add/prune: B read the directory to prune D, whose record is missing, before A listed itself", true, false,
            "B", {Step::Edit::fetch, CloudRequest::fetchRecords, 1}, {Step::Edit::uploadItself}, {QStringLiteral("A")}},
        {"add/prune of one name: B prunes A, listed but without a record yet, as A saves it", false, false, "A",
            {Step::Edit::uploadItself, CloudRequest::modifyRecords, 1},
            {Step::Edit::fetch, CloudRequest::modifyRecords}, {QStringLiteral("A")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<SharedCloud> shared = GetParam().make();
        VIMO_REQUIRE_SERVICE(shared->missingService().isEmpty(), shared->missingService().toStdString());
        const std::shared_ptr<CloudDatabase> look = shared->connect();
        if (c.dStored)
            runTask(look->modifyRecords({DeviceRepository::record(test::device(QStringLiteral("D")))}, {}));
        if (c.dListed) {
            CloudRecord directory(QString::fromLatin1(DeviceRepository::kDirectoryRecordType), kMain);
            directory.setValue(QString::fromLatin1(DeviceRepository::kDirectoryField), CloudList{QStringLiteral("D")});
            runTask(look->modifyRecords({directory}, {}));
        }
        const QString waiterId = QString::fromLatin1(c.waiter);
        const QString otherId = waiterId == u"A" ? QStringLiteral("B") : QStringLiteral("A");
        Computer waiter(waiterId, shared->connect());
        Computer other(otherId, shared->connect());
        const auto start = [](Computer& computer, const Step& step, const QString& id) {
            if (step.holdAt)
                computer.cloud->gates().holdAfter(*step.holdAt, step.passesBefore);
            return run(computer.repository, step.edit, id);
        };
        const auto held = [](Computer& computer, const QCoro::Task<void>& task) {
            return test::eventually(
                [&] { return computer.cloud->gates().waitingCount() == 1 || task.isReady(); }, 20'000);
        };

        auto waiting = start(waiter, c.waiterStep, waiterId);
        ASSERT_TRUE(held(waiter, waiting));
        ASSERT_FALSE(waiting.isReady());
        auto between = start(other, c.otherStep, otherId);
        ASSERT_TRUE(held(other, between));
        waiter.cloud->gates().release();
        runTask(std::move(waiting));
        other.cloud->gates().release();
        runTask(std::move(between));

        EXPECT_EQ(listed(*look), c.listedAfter);
        EXPECT_EQ(runTask(look->fetchRecord(QStringLiteral("A"))).recordName(), QStringLiteral("A"));
    }
}

QStringList idsOf(const DeviceList& devices)
{
    QStringList ids;
    for (const DeviceSnapshot& device : devices)
        ids.append(device.id);
    ids.sort();
    return ids;
}

void writeDirectory(CloudDatabase& database, const QStringList& names)
{
    CloudRecord directory(QString::fromLatin1(DeviceRepository::kDirectoryRecordType), kMain);
    directory.setValue(QString::fromLatin1(DeviceRepository::kDirectoryField), toCloudList(names));
    runTask(database.modifyRecords({directory}, {}));
}

// Another writer's stale copy of the directory (an older version's, which saves whatever it read)
// left A out: A's next fetch lists it again, and B sees it from then on.
TEST_P(RepositoryOnEachAdapter, AComputerLeftOutOfTheDirectoryListsItselfAtItsNextFetch)
{
    const std::unique_ptr<SharedCloud> shared = GetParam().make();
    VIMO_REQUIRE_SERVICE(shared->missingService().isEmpty(), shared->missingService().toStdString());
    const std::shared_ptr<CloudDatabase> look = shared->connect();
    Computer a(QStringLiteral("A"), shared->connect());
    Computer b(QStringLiteral("B"), shared->connect());
    runTask(a.repository->upload(test::device(QStringLiteral("A"))));
    runTask(b.repository->upload(test::device(QStringLiteral("B"))));
    writeDirectory(*look, {QStringLiteral("B")});
    EXPECT_EQ(idsOf(runTask(b.repository->fetchAll())), QStringList{QStringLiteral("B")});

    EXPECT_EQ(idsOf(runTask(a.repository->fetchAll())), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(listed(*look), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(idsOf(runTask(b.repository->fetchAll())), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

// A listed reading with fields of megabytes of the kinds a reading never uses is read without them.
// A directory whose list is over its own bound is not read: the fetch fails and says why, and an
// upload writes nothing over it.
TEST_P(RepositoryOnEachAdapter, ReadsNoFieldOfAReadingBeyondItsBoundsNorAnOversizedDirectory)
{
    const std::unique_ptr<SharedCloud> shared = GetParam().make();
    VIMO_REQUIRE_SERVICE(shared->missingService().isEmpty(), shared->missingService().toStdString());
    const std::shared_ptr<CloudDatabase> look = shared->connect();
    const DeviceSnapshot phone = test::device(QStringLiteral("PHONE"), 1000, 64, DeviceType::iPhone);
    CloudRecord record = DeviceRepository::record(phone);
    record.setValue(QStringLiteral("extraBytes"), QByteArray(2'000'000, 'b'));
    record.setValue(QStringLiteral("extraList"), CloudList{QString(2'000'000, QChar(u'l'))});
    runTask(look->modifyRecords({record}, {}));
    writeDirectory(*look, {phone.id});
    Computer a(QStringLiteral("A"), shared->connect());
    EXPECT_EQ(runTask(a.repository->fetchAll()), DeviceList{phone});

    // Over 4 MiB however the database writes it: 4,500 names of 1,000 characters.
    QStringList many;
    for (int i = 0; i < 4'500; ++i)
        many.append(QStringLiteral("%1").arg(i, 1'000, 10, QLatin1Char('0')));
    writeDirectory(*look, many);
    const auto failureOf = [](QCoro::Task<void> task) {
        try {
            runTask(std::move(task));
        } catch (const CloudError& error) {
            return std::optional(error);
        }
        return std::optional<CloudError>();
    };
    const auto fetching
        = [](std::shared_ptr<DeviceRepository> repository) -> QCoro::Task<void> { co_await repository->fetchAll(); };
    const auto fetchFailure = failureOf(fetching(a.repository));
    ASSERT_TRUE(fetchFailure);
    EXPECT_EQ(fetchFailure->failure(), CloudFailure::damaged);
    EXPECT_TRUE(fetchFailure->description().contains(QStringLiteral("larger than 4 MiB")))
        << fetchFailure->description().toStdString();
    const auto uploadFailure = failureOf(a.repository->upload(test::device(QStringLiteral("A"))));
    ASSERT_TRUE(uploadFailure);
    EXPECT_EQ(uploadFailure->failure(), CloudFailure::damaged);
    EXPECT_EQ(DeviceRepository::deviceRecordNames(runTask(look->fetchRecord(kMain))), many);
}

INSTANTIATE_TEST_SUITE_P(Adapters, RepositoryOnEachAdapter,
    ::testing::Values(BackendParam{"Fake", [] { return std::unique_ptr<SharedCloud>(new FakeCloud); }},
        BackendParam{"Sqlite", [] { return std::unique_ptr<SharedCloud>(new SqliteCloud); }},
        BackendParam{"Postgres", [] { return std::unique_ptr<SharedCloud>(new PostgresCloud); }}),
    [](const ::testing::TestParamInfo<BackendParam>& backend) { return std::string(backend.param.name); });

} // namespace
} // namespace vimo
