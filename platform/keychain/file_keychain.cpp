#include "platform/keychain/file_keychain.h"

#include "platform/console/console.h"
#include "platform/core/private_files.h"
#include "platform/files/atomic_save.h"
#include "platform/files/regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace vimo {
namespace {

// A key takes about a hundred bytes: far more phones than anyone pairs fit.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// {"<service>": {"<account>": "<Base64 secret>"}}
std::optional<QJsonObject> decodeItems(const QByteArray& bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject items = document.object();
    for (const QJsonValue accounts : items) {
        if (!accounts.isObject())
            return std::nullopt;
        for (const QJsonValue secret : accounts.toObject()) {
            if (!secret.isString())
                return std::nullopt;
        }
    }
    return items;
}

} // namespace

FileKeychain::FileKeychain(QString directory) : m_directory(std::move(directory))
{
}

std::vector<std::pair<KeychainQuery, QByteArray>> FileKeychain::allItems() const
{
    std::vector<std::pair<KeychainQuery, QByteArray>> found;
    const std::optional<QJsonObject> items = readItems();
    if (!items)
        return found;
    for (auto service = items->begin(); service != items->end(); ++service) {
        const QJsonObject accounts = service.value().toObject();
        for (auto account = accounts.begin(); account != accounts.end(); ++account)
            found.push_back(
                {{service.key(), account.key()}, QByteArray::fromBase64(account.value().toString().toLatin1())});
    }
    return found;
}

QString FileKeychain::filePath() const
{
    return QDir(m_directory).filePath(QString::fromLatin1(kFileName));
}

bool FileKeychain::deleteItem(const KeychainQuery& query)
{
    std::optional<QJsonObject> items = itemsForChange();
    if (!items)
        return false;
    QJsonObject accounts = items->value(query.service).toObject();
    if (!accounts.contains(query.account))
        return false;
    accounts.remove(query.account);
    if (accounts.isEmpty())
        items->remove(query.service);
    else
        items->insert(query.service, accounts);
    return writeItems(*items);
}

bool FileKeychain::addItem(const KeychainQuery& query, const QByteArray& secret)
{
    std::optional<QJsonObject> items = itemsForChange();
    if (!items)
        return false;
    QJsonObject accounts = items->value(query.service).toObject();
    accounts.insert(query.account, QString::fromLatin1(secret.toBase64()));
    items->insert(query.service, accounts);
    return writeItems(*items);
}

std::optional<QByteArray> FileKeychain::copyData(const KeychainQuery& query)
{
    const std::optional<QJsonObject> items = readItems();
    if (!items)
        return std::nullopt;
    const QJsonValue secret = items->value(query.service).toObject().value(query.account);
    if (!secret.isString())
        return std::nullopt;
    auto decoded
        = QByteArray::fromBase64Encoding(secret.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// A missing file is an empty store; an unreadable one is nothing.
std::optional<QJsonObject> FileKeychain::readItems() const
{
    const auto bytes = files::readRegularFile(filePath(), kMaxFileBytes);
    if (const auto* unread = std::get_if<files::UnreadFile>(&bytes))
        return unread->missing ? std::optional<QJsonObject>(QJsonObject{}) : std::optional<QJsonObject>();
    return decodeItems(std::get<QByteArray>(bytes));
}

std::optional<QJsonObject> FileKeychain::itemsForChange()
{
    if (std::optional<QJsonObject> items = readItems())
        return items;
    const QString aside
        = filePath() + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QFile::rename(filePath(), aside)) {
        console::error("sync",
            QStringLiteral("The key file %1 cannot be read or moved aside; keys are not changed.").arg(filePath()));
        return std::nullopt;
    }
    console::warning("sync", QStringLiteral("The key file could not be read and was moved to %1.").arg(aside));
    return QJsonObject{};
}

bool FileKeychain::writeItems(const QJsonObject& items)
{
    if (!private_files::makeDirectory(m_directory)
        || !QFile::setPermissions(m_directory, private_files::kOwnerOnlyDirectory))
        return false;
    // The permissions are set on the temporary file, before any secret is written into it.
    const auto saved = files::saveAtomically(
        filePath(), QJsonDocument(items).toJson(QJsonDocument::Compact), private_files::kOwnerOnlyFile);
    if (!saved)
        console::error("sync",
            QStringLiteral("The key file %1 cannot be written (%2); keys are not changed.")
                .arg(filePath(), saved.error()));
    return bool(saved);
}

} // namespace vimo
