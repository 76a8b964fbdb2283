#pragma once

#include "platform/keychain/keychain.h"

#include <QJsonObject>

#include <utility>
#include <vector>

namespace vimo {

// Keeps secrets unencrypted in one JSON file, mode 0600, in a directory of mode 0700, replaced
// atomically on every change. Services and accounts are keys inside the file, never file names.
// A file that does not read is moved aside with a warning before the next write, never overwritten.
class FileKeychain final : public Keychain {
public:
    static constexpr char kFileName[] = "keychain.json";

    explicit FileKeychain(QString directory);

    QString filePath() const;

    bool deleteItem(const KeychainQuery& query) override;
    bool addItem(const KeychainQuery& query, const QByteArray& secret) override;
    std::optional<QByteArray> copyData(const KeychainQuery& query) override;
    // Every item the file holds; none when there is no readable file.
    std::vector<std::pair<KeychainQuery, QByteArray>> allItems() const;

private:
    std::optional<QJsonObject> readItems() const;
    bool writeItems(const QJsonObject& items);
    std::optional<QJsonObject> itemsForChange();

    QString m_directory;
};

} // namespace vimo
