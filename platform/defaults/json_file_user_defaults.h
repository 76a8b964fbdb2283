#pragma once

#include "platform/defaults/user_defaults.h"

#include <QJsonObject>
#include <QMap>

#include <memory>

namespace vimo {

// A preferences domain kept as one typed JSON file, rewritten atomically on every change.
// Another process may write the same file: every read first checks whether the file on disk
// changed and reloads it, announcing the keys that differ; every write re-reads, changes and
// commits under an advisory lock on a lock file beside it, so concurrent writers lose nothing.
// Entries this version cannot read (a later version's kinds) are skipped and written back as
// they were.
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

    // True when the folder exists or could be made, and the file is absent or readable. Makes
    // nothing, and opens the file only when it changed since the last look.
    bool canOpen() const;

    QString filePath() const;

protected:
    std::optional<DefaultsValue> read(const QString& key) const override;
    bool write(const QString& key, const std::optional<DefaultsValue>& value) override;

private:
    struct FileStamp;
    using Values = QMap<QString, DefaultsValue>;

    void refresh() const;
    void reload(const std::optional<FileStamp>& stamp) const;
    bool moveAside(const QString& reason) const;
    void announceChanges(const Values& before) const;

    QString m_directory;
    mutable Values m_values;
    // Entries kept as they were read, for a later version that understands them.
    mutable QJsonObject m_unreadEntries;
    mutable std::unique_ptr<FileStamp> m_loadedStamp;
    mutable bool m_blockedByUnreadableFile = false;
};

} // namespace vimo
