#pragma once

#include "platform/defaults/user_defaults.h"

#include <QJsonObject>
#include <QMap>

#include <memory>
#include <optional>

namespace vimo {

// A preferences domain kept as one typed JSON file, rewritten atomically on every change.
// Reload policy: the file is loaded when the domain is made, and reads serve what is loaded; the
// file on disk is looked at again only by reloadIfChanged(), which every write runs under an
// advisory lock on a lock file beside it (so concurrent writers of other processes lose nothing)
// and which owners call where another process may have changed the file. A reload announces the
// keys that differ. Entries this version cannot read (a later version's kinds) are skipped and
// written back as they were.
class JsonFileUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    static constexpr char kFileName[] = "preferences.json";
    static constexpr char kLockFileName[] = "preferences.json.lock";
    // Larger files are refused rather than read into memory.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // directory is the domain's folder; it is made (mode 0700) on the first write when missing.
    explicit JsonFileUserDefaults(QString directory, QObject* parent = nullptr);
    ~JsonFileUserDefaults() override;

    // True when the folder exists or could be made, and the file was absent or readable at the
    // last look. Makes nothing.
    bool canOpen() const;

    // Reads the file again when it changed on disk since the last look (another process wrote,
    // replaced or removed it). An unreadable file is warned about once per version of it; a file
    // that is no preferences file at all is moved aside.
    void reloadIfChanged() override;
    bool hasUnreadableStore() const override { return m_unreadableReason.has_value(); }
    QString unreadableStoreReason() const override;

    QString filePath() const;
    const QString& directory() const { return m_directory; }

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
    Values m_values;
    // Entries kept as they were read, for a later version that understands them.
    QJsonObject m_unreadEntries;
    std::unique_ptr<FileStamp> m_loadedStamp;
    // Why the file on disk could not be read, while it blocks every write.
    std::optional<QString> m_unreadableReason;
    // The error of the last failed look at the file other than its absence (a folder that may not
    // be searched): the file may well exist. 0 after a look that succeeded.
    int m_lookFailure = 0;
};

} // namespace vimo
