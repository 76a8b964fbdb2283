#pragma once

#include "platform/defaults/user_defaults.h"

#include <QJsonObject>
#include <QMap>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace vimo {

// A preferences domain kept as one typed JSON file, rewritten atomically on every change.
// Reload policy: the file is loaded when the domain is made, and reads serve what is loaded; the
// file on disk is looked at again only by reloadIfChanged(), which every write runs under an
// advisory lock on a lock file beside it, waited for at most kLockWait (so concurrent writers of
// other processes lose nothing, and one that keeps the lock freezes nobody)
// and which owners call where another process may have changed the file. A reload announces the
// keys that differ. Entries this version cannot read (a later version's kinds) are skipped and
// written back as they were.
//
// A file that is no preferences file at all is moved aside only while nothing of it is known: when
// the domain (or another object over the same file, see ReadInThisRun) read or wrote it before, a
// broken file is a passing state (a half-done edit, a merge) and counts as unreadable: kept where
// it is, the values read before kept, nothing written over it, until it can be read again.
class JsonFileUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    // Whether this process read or wrote a domain's file; shared by the objects over one file on
    // several threads. Safe to use from any thread.
    class ReadInThisRun {
    public:
        void mark() { m_read.store(true, std::memory_order_relaxed); }
        bool read() const { return m_read.load(std::memory_order_relaxed); }

    private:
        std::atomic<bool> m_read{false};
    };

    static constexpr char kFileName[] = "preferences.json";
    static constexpr char kLockFileName[] = "preferences.json.lock";
    // Larger files are refused rather than read into memory.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    // How long a write waits for another writer's lock before it fails: a writer holds it for one
    // save of at most kMaxFileBytes.
    static constexpr std::chrono::milliseconds kLockWait{2000};

    // directory is the domain's folder; it is made (mode 0700) on the first write when missing.
    explicit JsonFileUserDefaults(QString directory, QObject* parent = nullptr);
    // One more object over a file that history says whether this process has seen.
    JsonFileUserDefaults(QString directory, std::shared_ptr<ReadInThisRun> history, QObject* parent = nullptr);
    ~JsonFileUserDefaults() override;

    // True when the folder exists or could be made, and the file was absent or readable at the
    // last look. Makes nothing.
    bool canOpen() const;

    // Reads the file again when it changed on disk since the last look (another process wrote,
    // replaced or removed it). An unreadable file is warned about once per version of it; a file
    // that is no preferences file at all is moved aside while nothing of it is known (see above).
    void reloadIfChanged() override;
    bool hasUnreadableStore() const override { return m_unreadableReason.has_value(); }
    QString unreadableStoreReason() const override;

    QString filePath() const;
    const QString& directory() const { return m_directory; }
    const std::shared_ptr<ReadInThisRun>& history() const { return m_history; }
    // Instead of kLockWait.
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

protected:
    std::optional<DefaultsValue> read(const QString& key) const override;
    bool write(const QString& key, const std::optional<DefaultsValue>& value) override;

private:
    struct FileStamp;
    using Values = QMap<QString, DefaultsValue>;

    // The keys that differ, or nothing when the file is as last seen.
    std::optional<QStringList> lookAgain();
    void reload(const std::optional<FileStamp>& stamp);
    bool moveAside(const QString& reason);
    QStringList changedKeys(const Values& before) const;
    void announce(const QStringList& keys);

    QString m_directory;
    std::shared_ptr<ReadInThisRun> m_history;
    Values m_values;
    // Entries kept as they were read, for a later version that understands them.
    QJsonObject m_unreadEntries;
    std::unique_ptr<FileStamp> m_loadedStamp;
    // Why the file on disk could not be read, while it blocks every write.
    std::optional<QString> m_unreadableReason;
    // The error of the last failed look at the file other than its absence (a folder that may not
    // be searched): the file may well exist. 0 after a look that succeeded.
    int m_lookFailure = 0;
    std::chrono::milliseconds m_lockWait = kLockWait;
};

} // namespace vimo
