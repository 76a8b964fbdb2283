#pragma once

#include "platform/defaults/user_defaults.h"

#include <QMap>

#include <memory>

namespace vimo {

// A preferences domain kept as one typed JSON file, rewritten atomically on every change.
// Another process may write the same file: every read first checks whether the file on disk
// changed and reloads it, announcing the keys that differ.
class JsonFileUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    static constexpr char kFileName[] = "preferences.json";

    // directory is the domain's folder; it is made on the first write when missing.
    explicit JsonFileUserDefaults(QString directory, QObject* parent = nullptr);
    ~JsonFileUserDefaults() override;

    // True when the folder exists or can be made, and the file is absent or readable.
    static bool canOpen(const QString& directory);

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
    mutable std::unique_ptr<FileStamp> m_loadedStamp;
    mutable bool m_blockedByUnreadableFile = false;
};

} // namespace vimo
