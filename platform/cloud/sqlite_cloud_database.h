#pragma once

#include "platform/cloud/cloud_database.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <chrono>
#include <memory>

namespace vimo {

class RefusalNotice;

// The cloud database as one SQLite file that several processes (several devices of the user) may
// share. Every blocking step runs on a worker thread with a connection of its own; results come
// back on the main thread. Pushes: once registered, the file system tells of every write to the
// file, its write-ahead log or its folder; a short while after such a notice the database's change
// counter is looked at, and a change that another writer made to a record of a subscribed type
// emits pushReceived(). Nothing runs while nobody writes. Where the file system cannot watch the
// file, the counter is looked at every second instead.
class SqliteCloudDatabase final : public CloudDatabase {
    Q_OBJECT
public:
    static constexpr char kPathVariable[] = "VIMO_CLOUD_DATABASE";
    static constexpr std::chrono::milliseconds kPushPollInterval{1000};
    // A write is a burst of notices: one look after the burst.
    static constexpr std::chrono::milliseconds kNoticeSettleTime{150};

    // The path in VIMO_CLOUD_DATABASE when set, else $XDG_DATA_HOME/VimoLink/cloud.sqlite.
    static QString defaultPath();

    explicit SqliteCloudDatabase(QString path = defaultPath(), QObject* parent = nullptr);
    ~SqliteCloudDatabase() override;

    const QString& path() const { return m_path; }

    [[nodiscard]] QCoro::Task<QList<CloudFetchResult>> fetchRecords(QStringList recordNames) override;
    // The digest runs in the fetch's own job.
    [[nodiscard]] QCoro::Task<std::any> fetchRecordsDigested(
        QStringList recordNames, CloudFetchBounds bounds, Digest digest) override;
    using CloudDatabase::fetchRecord;
    [[nodiscard]] QCoro::Task<CloudRecord> fetchRecord(QString recordName, CloudFetchBounds bounds) override;
    using CloudDatabase::modifyRecords;
    [[nodiscard]] QCoro::Task<CloudModifyResult> modifyRecords(
        QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete, CloudSavePolicy policy) override;
    [[nodiscard]] QCoro::Task<CloudSubscription> fetchSubscription(QString subscriptionID) override;
    [[nodiscard]] QCoro::Task<CloudSubscription> saveSubscription(CloudSubscription subscription) override;
    // available when the file can be opened; couldNotDetermine otherwise (the failure itself
    // surfaces in the next request).
    [[nodiscard]] QCoro::Task<CloudAccountStatus> accountStatus() override;
    [[nodiscard]] QCoro::Task<QString> userRecordName() override;
    [[nodiscard]] QCoro::Task<void> registerForPushes() override;

    // One look at the change counter, as each notice (or poll) makes it. Skipped while the previous one runs;
    // a failed look is given up silently until the next. When the file at the path is no longer
    // the one watched (deleted and made anew), the watch moves to the new file, from its first
    // change on (all of it was written after the watched file was gone).
    [[nodiscard]] QCoro::Task<void> checkForChanges();

private:
    struct Watch;
    // What one look found: a change to push, or a new file to watch from now on.
    struct Look {
        bool changed = false;
        std::shared_ptr<Watch> replacement;
    };

    QString m_path;
    // Names this process's changes in the change log, so that they never push to itself.
    QString m_writer;
    std::shared_ptr<RefusalNotice> m_refusalNotice;
    std::shared_ptr<Watch> m_watch;
    void watchFiles();

    QFileSystemWatcher m_files;
    QTimer m_settle;
    QTimer m_pollTimer;
    bool m_checking = false;
};

} // namespace vimo
