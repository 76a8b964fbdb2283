#include "platform/defaults/json_file_user_defaults.h"

#include "platform/defaults/preferences_file_format.h"

#include "platform/console/console.h"
#include "platform/core/private_files.h"
#include "platform/files/atomic_save.h"
#include "platform/files/bounded_lock.h"
#include "platform/files/file_descriptor.h"
#include "platform/files/regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace vimo {

// Identifies one version of the file on disk. An atomic replace by any process changes the inode,
// an in-place edit changes the times or the size.
struct JsonFileUserDefaults::FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const struct stat& info)
    {
        return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
            && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

namespace {

constexpr std::string_view kArea = "defaults";

std::optional<struct stat> statFile(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Held for one re-read, change and commit; other processes' writers wait for it, each for a
// bounded time: the main thread writes too, and a program that keeps the lock must not freeze it.
class DomainLock {
public:
    DomainLock(const QString& path, std::chrono::milliseconds wait)
        : m_file(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600))
    {
        const int error = m_file.get() < 0 ? errno : files::lockExclusively(m_file.get(), wait);
        if (error == ETIMEDOUT)
            m_error = QStringLiteral("another program has held its lock for more than %1 ms").arg(wait.count());
        else if (error != 0)
            m_error = systemError(error);
    }

    bool held() const { return m_error.isEmpty(); }
    // Why it is not held.
    const QString& error() const { return m_error; }

private:
    files::FileDescriptor m_file;
    QString m_error;
};

QJsonObject encodeValue(const DefaultsValue& value)
{
    return std::visit(
        [](const auto& v) -> QJsonObject {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return {{QStringLiteral("bool"), v}};
            else if constexpr (std::is_same_v<T, qint64>)
                return {{QStringLiteral("integer"), v}};
            else if constexpr (std::is_same_v<T, double>)
                return {{QStringLiteral("double"), v}};
            else if constexpr (std::is_same_v<T, QString>)
                return {{QStringLiteral("string"), v}};
            else if constexpr (std::is_same_v<T, QByteArray>)
                return {{QStringLiteral("data"), QString::fromLatin1(v.toBase64())}};
            else
                return {{QStringLiteral("stringList"), QJsonArray::fromStringList(v)}};
        },
        value);
}

std::optional<DefaultsValue> decodeValue(const QJsonValue& entry)
{
    const QJsonObject object = entry.toObject();
    if (!entry.isObject() || object.size() != 1)
        return std::nullopt;
    const QString kind = object.begin().key();
    const QJsonValue v = object.begin().value();
    if (kind == u"bool" && v.isBool())
        return v.toBool();
    if (kind == u"integer" && v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong)
        return v.toInteger();
    if (kind == u"double" && v.isDouble())
        return v.toDouble();
    if (kind == u"string" && v.isString())
        return v.toString();
    if (kind == u"data" && v.isString()) {
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    if (kind == u"stringList" && v.isArray()) {
        QStringList list;
        for (const QJsonValue item : v.toArray()) {
            if (!item.isString())
                return std::nullopt;
            list.append(item.toString());
        }
        return list;
    }
    return std::nullopt;
}

} // namespace

// Entries we cannot read go back first, so that a value of ours under the same key wins.
QByteArray encodePreferencesFile(const QMap<QString, DefaultsValue>& values, QJsonObject root)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        root.insert(it.key(), encodeValue(it.value()));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The values, or why the file is not a preferences file at all. Single entries of a kind this
// version does not know, or with a value it cannot take, are set apart, not fatal: a later
// version may have written them.
std::variant<PreferencesFile, QString> decodePreferencesFile(const QByteArray& bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return parseError.errorString();
    if (!document.isObject())
        return QStringLiteral("the top level is not an object");
    PreferencesFile decoded;
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto value = decodeValue(it.value()))
            decoded.values.insert(it.key(), std::move(*value));
        else
            decoded.unreadEntries.insert(it.key(), it.value());
    }
    return decoded;
}

std::variant<QMap<QString, DefaultsValue>, QString> readPreferencesFile(const QString& path)
{
    auto bytes = files::readRegularFile(path, JsonFileUserDefaults::kMaxFileBytes);
    if (auto* unread = std::get_if<files::UnreadFile>(&bytes))
        return unread->reason;
    auto decoded = decodePreferencesFile(std::get<QByteArray>(bytes));
    if (auto* reason = std::get_if<QString>(&decoded))
        return *reason;
    return std::move(std::get<PreferencesFile>(decoded).values);
}

JsonFileUserDefaults::JsonFileUserDefaults(QString directory, QObject* parent)
    : JsonFileUserDefaults(std::move(directory), std::make_shared<ReadInThisRun>(), parent)
{
}

JsonFileUserDefaults::JsonFileUserDefaults(QString directory, std::shared_ptr<ReadInThisRun> history, QObject* parent)
    : UserDefaults(parent), m_directory(std::move(directory)), m_history(std::move(history))
{
    // Nobody has seen another value yet: the first load announces nothing.
    lookAgain();
}

JsonFileUserDefaults::~JsonFileUserDefaults() = default;

bool JsonFileUserDefaults::canOpen() const
{
    return private_files::canMakeDirectory(m_directory) && !hasUnreadableStore();
}

QString JsonFileUserDefaults::filePath() const
{
    return QDir(m_directory).filePath(QString::fromLatin1(kFileName));
}

std::optional<DefaultsValue> JsonFileUserDefaults::read(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

bool JsonFileUserDefaults::write(const QString& key, const std::optional<DefaultsValue>& value)
{
    if (!private_files::makeDirectory(m_directory)) {
        console::warning(kArea, QStringLiteral("Could not write %1: its folder cannot be made").arg(filePath()));
        return false;
    }
    const DomainLock lock(QDir(m_directory).filePath(QString::fromLatin1(kLockFileName)), m_lockWait);
    if (!lock.held()) {
        console::warning(kArea,
            QStringLiteral("Could not write %1: %2; the stored value stays as it was").arg(filePath(), lock.error()));
        return false;
    }
    // What another process committed while we waited is the base of this change.
    reloadIfChanged();
    if (hasUnreadableStore()) {
        console::warning(kArea, QStringLiteral("Not writing %1: the file on disk could not be read").arg(filePath()));
        return false;
    }
    Values next = m_values;
    QJsonObject nextUnread = m_unreadEntries;
    nextUnread.remove(key);
    if (value)
        next.insert(key, *value);
    else
        next.remove(key);

    const QByteArray encoded = encodePreferencesFile(next, nextUnread);
    // A file the reader refuses would block every later write and lose every value in it.
    if (encoded.size() > kMaxFileBytes) {
        console::warning(kArea,
            QStringLiteral("Not writing %1: with the new value of \"%2\" it would hold %3 bytes, more than "
                           "the %4 it may hold; the file stays as it was")
                .arg(filePath(), key)
                .arg(encoded.size())
                .arg(kMaxFileBytes));
        return false;
    }
    if (const auto saved = files::saveAtomically(filePath(), encoded, private_files::kOwnerOnlyFile); !saved) {
        console::warning(kArea, QStringLiteral("Could not write %1: %2").arg(filePath(), saved.error()));
        return false;
    }
    m_values = std::move(next);
    m_unreadEntries = std::move(nextUnread);
    m_history->mark();
    if (const auto info = statFile(filePath()))
        m_loadedStamp = std::make_unique<FileStamp>(FileStamp::of(*info));
    return true;
}

void JsonFileUserDefaults::reloadIfChanged()
{
    const bool wasUnreadable = hasUnreadableStore();
    if (auto changed = lookAgain())
        announce(*changed);
    if (hasUnreadableStore() != wasUnreadable)
        Q_EMIT readabilityChanged();
}

std::optional<QStringList> JsonFileUserDefaults::lookAgain()
{
    const Values before = m_values;
    const auto info = statFile(filePath());
    if (!info) {
        const int error = errno;
        if (error != ENOENT) {
            // A file that may or may not be there (its folder may not be searched) may hold
            // everything: as one that cannot be opened, it is kept, and so is what was read.
            const QString reason = systemError(error);
            if (std::exchange(m_lookFailure, error) != error)
                console::warning(
                    kArea, QStringLiteral("Preferences %1 cannot be looked at (%2)").arg(filePath(), reason));
            m_unreadableReason = reason;
            return std::nullopt;
        }
        m_lookFailure = 0;
        m_unreadableReason.reset();
        if (!m_loadedStamp)
            return std::nullopt;
        reload(std::nullopt);
        return changedKeys(before);
    }
    const FileStamp stamp = FileStamp::of(*info);
    // Once it can be looked at again, the file is read again even when it looks as it did.
    const bool lookFailedBefore = std::exchange(m_lookFailure, 0) != 0;
    if (!lookFailedBefore && m_loadedStamp && *m_loadedStamp == stamp)
        return std::nullopt;
    reload(stamp);
    return changedKeys(before);
}

QString JsonFileUserDefaults::unreadableStoreReason() const
{
    if (!m_unreadableReason)
        return {};
    return filePath() + QStringLiteral(": ") + *m_unreadableReason;
}

void JsonFileUserDefaults::reload(const std::optional<FileStamp>& stamp)
{
    m_loadedStamp = stamp ? std::make_unique<FileStamp>(*stamp) : nullptr;
    m_unreadableReason.reset();
    if (!stamp) {
        m_values.clear();
        m_unreadEntries = {};
        return;
    }

    const auto bytes = files::readRegularFile(filePath(), kMaxFileBytes);
    if (const auto* unread = std::get_if<files::UnreadFile>(&bytes)) {
        // Keep what we knew and never write over a file we could not read. The stamp stays, so
        // the file is tried again (and warned about again) only once it changes.
        console::warning(kArea, QStringLiteral("Preferences %1 cannot be opened (%2)").arg(filePath(), unread->reason));
        m_unreadableReason = unread->reason;
        return;
    }
    auto decoded = decodePreferencesFile(std::get<QByteArray>(bytes));
    if (const auto* reason = std::get_if<QString>(&decoded)) {
        // A file this process has seen whole is caught mid-change, not lost: what was read stays,
        // and so does the file, until it reads again.
        if (m_history->read()) {
            console::warning(kArea,
                QStringLiteral("Preferences %1 cannot be read (%2); kept as they are, and nothing is written "
                               "over them until they can be")
                    .arg(filePath(), *reason));
            m_unreadableReason = *reason;
            return;
        }
        if (moveAside(*reason)) {
            m_loadedStamp.reset();
        } else {
            m_unreadableReason = *reason;
        }
        m_values.clear();
        m_unreadEntries = {};
    } else {
        PreferencesFile& file = std::get<PreferencesFile>(decoded);
        m_history->mark();
        m_values = std::move(file.values);
        m_unreadEntries = std::move(file.unreadEntries);
        if (!m_unreadEntries.isEmpty()) {
            console::warning(kArea,
                QStringLiteral("Skipped entries of %1 that this version cannot read, kept as they are: %2")
                    .arg(filePath(), m_unreadEntries.keys().join(QStringLiteral(", "))));
        }
    }
}

bool JsonFileUserDefaults::moveAside(const QString& reason)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString aside = filePath() + QStringLiteral(".corrupt-") + stamp;
    if (QFile::rename(filePath(), aside)) {
        console::warning(
            kArea, QStringLiteral("Unreadable preferences %1 (%2) moved to %3").arg(filePath(), reason, aside));
        return true;
    }
    console::warning(
        kArea, QStringLiteral("Unreadable preferences %1 (%2) could not be moved aside").arg(filePath(), reason));
    return false;
}

QStringList JsonFileUserDefaults::changedKeys(const Values& before) const
{
    QStringList changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const auto now = m_values.constFind(it.key());
        if (now == m_values.cend() || *now != *it)
            changed.append(it.key());
    }
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (!before.contains(it.key()))
            changed.append(it.key());
    }
    return changed;
}

void JsonFileUserDefaults::announce(const QStringList& keys)
{
    if (keys.isEmpty())
        return;
    // A reload may run inside a write, under the domain's lock: listeners hear of it on the next
    // turn, when they may write in turn.
    QMetaObject::invokeMethod(
        this,
        [this, keys] {
            for (const QString& key : keys)
                Q_EMIT valueChanged(key);
        },
        Qt::QueuedConnection);
}

} // namespace vimo
