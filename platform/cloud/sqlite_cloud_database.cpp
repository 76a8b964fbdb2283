#include "platform/cloud/sqlite_cloud_database.h"

#include "platform/cloud/sqlite_cloud_store.h"
#include "platform/cloud/sqlite_connection.h"
#include "platform/console/console.h"
#include "platform/core/detached_task.h"
#include "platform/core/paths.h"
#include "platform/core/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <sys/stat.h>

#include <atomic>

namespace vimo {

// A refused file fails every job until it is mended; the user is told once per database.
class RefusalNotice {
public:
    // The refusal, marked as said.
    CloudError say(const CloudError& refusal)
    {
        if (!m_said.exchange(true))
            console::warning("sync", refusal.description());
        CloudError said(refusal);
        said.markSaid();
        return said;
    }

private:
    std::atomic_bool m_said = false;
};

namespace {

template <typename T> using Outcome = std::variant<T, CloudError>;

QString directoryOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The folder holds the user's private readings: made for the user alone.
void ensureDirectory(const QString& path)
{
    private_files::makeDirectory(directoryOf(path));
}

template <typename Work> auto catchingFailures(RefusalNotice& notice, Work&& work) -> Outcome<decltype(work())>
{
    try {
        return work();
    } catch (const sqlite::ForeignSchemaError& refusal) {
        return notice.say(refusal);
    } catch (const CloudError& error) {
        return error;
    } catch (const std::exception& error) {
        return CloudError(CloudErrorCode::internalError, QString::fromUtf8(error.what()));
    }
}

template <typename T> T valueOrThrow(Outcome<T> outcome)
{
    if (const auto* error = std::get_if<CloudError>(&outcome))
        throw *error;
    return std::get<T>(std::move(outcome));
}

// One blocking job on a worker with a connection of its own. Jobs are started outside coroutines:
// GCC 12 mishandles lambda temporaries inside a co_await expression.
template <typename Work, typename T = std::invoke_result_t<Work&, sqlite::CloudStore&>>
QFuture<Outcome<T>> startJob(const QString& path, std::shared_ptr<RefusalNotice> notice, Work work)
{
    return QtConcurrent::run([path, notice = std::move(notice), work = std::move(work)] {
        return catchingFailures(*notice, [&] {
            ensureDirectory(path);
            sqlite::Connection connection(path);
            sqlite::CloudStore store(connection);
            return work(store);
        });
    });
}

// The job's result, or its failure rethrown here on the awaiting (main) thread. Nothing of the
// caller is touched after the wait.
template <typename T> [[nodiscard]] QCoro::Task<T> awaitJob(QFuture<Outcome<T>> job)
{
    co_return valueOrThrow(co_await job);
}

// Closing a connection may checkpoint the file: the last reference goes to a worker.
template <typename T> void releaseOnWorker(std::shared_ptr<T> object)
{
    if (object)
        (void)QtConcurrent::run([object = std::move(object)] {});
}

// A file that opens is an available account; the failure itself surfaces in the next request.
[[nodiscard]] QCoro::Task<CloudAccountStatus> statusOf(QFuture<Outcome<CloudAccountStatus>> job)
{
    const Outcome<CloudAccountStatus> outcome = co_await job;
    co_return std::holds_alternative<CloudError>(outcome) ? CloudAccountStatus::couldNotDetermine
                                                          : CloudAccountStatus::available;
}

} // namespace

namespace {

// Which file a path names: another process may delete the file and make a new one in its place.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    static std::optional<FileIdentity> of(const QString& path)
    {
        struct stat info { };
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return std::nullopt;
        return FileIdentity{info.st_dev, info.st_ino};
    }
    bool operator==(const FileIdentity&) const = default;
};

} // namespace

// A connection kept open for the polls, and where in the change log they stand.
struct SqliteCloudDatabase::Watch {
    // Opens the file (making it when missing) and starts at its current change.
    explicit Watch(const QString& path) : connection(path), store(connection), file(FileIdentity::of(path))
    {
        dataVersion = store.dataVersion();
        lastChange = store.lastChange();
    }

    // The subscriptions lived in the file this one replaces; the user's devices made them once,
    // at their start, and would not make them again for the new file.
    void adoptSubscriptions(Watch& replaced)
    {
        try {
            for (const CloudSubscription& subscription : replaced.store.subscriptions()) {
                if (!store.subscription(subscription.subscriptionID))
                    store.saveSubscription(subscription);
            }
        } catch (const CloudError&) {
            // The old file cannot be read any more: the new one watches what it has.
        }
    }

    sqlite::Connection connection;
    sqlite::CloudStore store;
    std::optional<FileIdentity> file;
    qint64 dataVersion = 0;
    qint64 lastChange = 0;
};

QString SqliteCloudDatabase::defaultPath()
{
    const QString configured = qEnvironmentVariable(kPathVariable);
    if (!configured.isEmpty())
        return configured;
    return QDir(paths::dataDirectory()).filePath(QStringLiteral("cloud.sqlite"));
}

SqliteCloudDatabase::SqliteCloudDatabase(QString path, QObject* parent)
    : CloudDatabase(parent),
      m_path(std::move(path)),
      m_writer(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_refusalNotice(std::make_shared<RefusalNotice>())
{
    // A folder made by someone else, or loosened later, is the user's to mend; we only say so.
    if (private_files::isOpenToOthers(directoryOf(m_path)))
        console::warning("sync",
            QStringLiteral("The folder of the cloud records, %1, is open to other users").arg(directoryOf(m_path)));
    m_settle.setSingleShot(true);
    m_settle.setInterval(kNoticeSettleTime);
    connect(&m_settle, &QTimer::timeout, this, [this] { startDetached(checkForChanges(), "sync"); });
    const auto notice = [this] {
        watchFiles(); // a replaced file or a new log is watched anew
        if (!m_settle.isActive())
            m_settle.start();
    };
    connect(&m_files, &QFileSystemWatcher::fileChanged, this, notice);
    connect(&m_files, &QFileSystemWatcher::directoryChanged, this, notice);
    m_pollTimer.setInterval(kPushPollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { startDetached(checkForChanges(), "sync"); });
}

SqliteCloudDatabase::~SqliteCloudDatabase()
{
    releaseOnWorker(std::move(m_watch));
}

QCoro::Task<QList<CloudFetchResult>> SqliteCloudDatabase::fetchRecords(QStringList recordNames)
{
    return awaitJob(startJob(m_path, m_refusalNotice,
        [names = std::move(recordNames)](sqlite::CloudStore& store) { return store.fetchRecords(names); }));
}

QCoro::Task<std::any> SqliteCloudDatabase::fetchRecordsDigested(
    QStringList recordNames, CloudFetchBounds bounds, Digest digest)
{
    return awaitJob(startJob(m_path, m_refusalNotice,
        [names = std::move(recordNames), bounds, digest = std::move(digest)](
            sqlite::CloudStore& store) { return digest(store.fetchRecords(names, bounds)); }));
}

QCoro::Task<CloudRecord> SqliteCloudDatabase::fetchRecord(QString recordName, CloudFetchBounds bounds)
{
    return awaitJob(startJob(m_path, m_refusalNotice,
        [name = std::move(recordName), bounds](sqlite::CloudStore& store) { return store.fetchRecord(name, bounds); }));
}

QCoro::Task<CloudModifyResult> SqliteCloudDatabase::modifyRecords(
    QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete, CloudSavePolicy policy)
{
    return awaitJob(startJob(m_path, m_refusalNotice,
        [saves = std::move(recordsToSave), deletes = std::move(recordNamesToDelete), writer = m_writer, policy](
            sqlite::CloudStore& store) { return store.modifyRecords(saves, deletes, writer, policy); }));
}

QCoro::Task<CloudSubscription> SqliteCloudDatabase::fetchSubscription(QString subscriptionID)
{
    return awaitJob(startJob(m_path, m_refusalNotice, [id = std::move(subscriptionID)](sqlite::CloudStore& store) {
        if (auto subscription = store.subscription(id))
            return *subscription;
        throw CloudError(CloudErrorCode::unknownItem, QStringLiteral("Subscription not found: %1").arg(id));
    }));
}

QCoro::Task<CloudSubscription> SqliteCloudDatabase::saveSubscription(CloudSubscription subscription)
{
    return awaitJob(
        startJob(m_path, m_refusalNotice, [subscription = std::move(subscription)](sqlite::CloudStore& store) {
            if (subscription.subscriptionID.isEmpty() || subscription.recordType.isEmpty())
                throw CloudError(CloudErrorCode::invalidArguments,
                    QStringLiteral("A subscription needs an identifier and a record type"));
            store.saveSubscription(subscription);
            return subscription;
        }));
}

QCoro::Task<CloudAccountStatus> SqliteCloudDatabase::accountStatus()
{
    return statusOf(
        startJob(m_path, m_refusalNotice, [](sqlite::CloudStore&) { return CloudAccountStatus::available; }));
}

QCoro::Task<QString> SqliteCloudDatabase::userRecordName()
{
    return awaitJob(
        startJob(m_path, m_refusalNotice, [](sqlite::CloudStore& store) { return store.userRecordName(); }));
}

QCoro::Task<void> SqliteCloudDatabase::registerForPushes()
{
    if (m_watch)
        co_return;
    QPointer<SqliteCloudDatabase> self(this);
    auto opening = QtConcurrent::run([path = m_path, notice = m_refusalNotice] {
        return catchingFailures(*notice, [&] {
            ensureDirectory(path);
            return std::make_shared<Watch>(path);
        });
    });
    std::shared_ptr<Watch> watch = valueOrThrow(co_await opening);
    if (!self || m_watch) { // gone, or registered meanwhile
        releaseOnWorker(std::move(watch));
        co_return;
    }
    m_watch = std::move(watch);
    watchFiles();
}

void SqliteCloudDatabase::watchFiles()
{
    // The folder tells of a file made, replaced or removed; the files of writes in place. A path
    // that is watched already, or does not exist (yet), is left as it is.
    QStringList wanted{directoryOf(m_path)};
    for (const QString& path : QStringList{m_path, m_path + QStringLiteral("-wal")}) {
        if (QFileInfo::exists(path))
            wanted.append(path);
    }
    const QStringList watched = m_files.files() + m_files.directories();
    QStringList missing;
    for (const QString& path : wanted) {
        if (!watched.contains(path))
            missing.append(path);
    }
    if (!missing.isEmpty() && !m_files.addPaths(missing).isEmpty() && !m_pollTimer.isActive()) {
        console::warning("sync", QStringLiteral("Changes to %1 cannot be watched; looking every second").arg(m_path));
        m_pollTimer.start();
    }
}

QCoro::Task<void> SqliteCloudDatabase::checkForChanges()
{
    if (!m_watch || m_checking)
        co_return;
    m_checking = true;
    QPointer<SqliteCloudDatabase> self(this);
    // The watch connection is only ever used by this one job at a time.
    auto looking = QtConcurrent::run([watch = m_watch, writer = m_writer, path = m_path, notice = m_refusalNotice] {
        return catchingFailures(*notice, [&] {
            Look look;
            watch->connection.startJob();
            Watch* current = watch.get();
            // A connection to a file that was deleted and made anew would never see another
            // change: follow the path to the file that is there now. Everything in that file was
            // written after the old one was gone, so none of it has been seen.
            const bool replaced = FileIdentity::of(path) != watch->file;
            if (replaced) {
                ensureDirectory(path);
                look.replacement = std::make_shared<Watch>(path);
                look.replacement->adoptSubscriptions(*watch);
                look.replacement->lastChange = 0;
                current = look.replacement.get();
            }
            const qint64 version = current->store.dataVersion();
            if (!replaced && version == current->dataVersion)
                return look;
            current->dataVersion = version;
            const auto changes = current->store.changesSince(current->lastChange, writer);
            current->lastChange = changes.lastChange;
            look.changed = changes.matchesSubscription;
            return look;
        });
    });
    Outcome<Look> outcome = co_await looking;
    if (!self) {
        if (auto* look = std::get_if<Look>(&outcome))
            releaseOnWorker(std::move(look->replacement));
        co_return;
    }
    m_checking = false;
    auto* look = std::get_if<Look>(&outcome);
    if (!look)
        co_return;
    if (look->replacement) {
        console::warning(
            "sync", QStringLiteral("The cloud database at %1 was replaced; watching the new file").arg(m_path));
        releaseOnWorker(std::exchange(m_watch, std::move(look->replacement)));
    }
    if (look->changed)
        Q_EMIT pushReceived();
}

} // namespace vimo
