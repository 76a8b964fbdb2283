#include "platform/defaults/read_only_app_group.h"

#include "platform/defaults/json_file_user_defaults.h"
#include "platform/defaults/preferences_file_format.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>

namespace vimo {
namespace {

enum class Entry { missing, directory, regularFile, other };

Entry entryAt(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Entry::missing : Entry::other;
    if (S_ISDIR(info.st_mode))
        return Entry::directory;
    return S_ISREG(info.st_mode) ? Entry::regularFile : Entry::other;
}

// The stored values; none when the domain cannot be opened.
std::optional<ReadOnlyUserDefaults::Values> readDomain(const QString& directory)
{
    switch (entryAt(directory)) {
    case Entry::missing: return ReadOnlyUserDefaults::Values{};
    case Entry::directory: break;
    case Entry::regularFile:
    case Entry::other: return std::nullopt;
    }
    const QString path = QDir(directory).filePath(QString::fromLatin1(JsonFileUserDefaults::kFileName));
    if (entryAt(path) == Entry::missing)
        return ReadOnlyUserDefaults::Values{};
    auto values = readPreferencesFile(path);
    if (auto* read = std::get_if<ReadOnlyUserDefaults::Values>(&values))
        return std::move(*read);
    return std::nullopt;
}

} // namespace

std::optional<DefaultsValue> ReadOnlyUserDefaults::read(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

bool ReadOnlyUserDefaults::write(const QString&, const std::optional<DefaultsValue>&)
{
    return false;
}

ReadOnlyAppGroupDomains::ReadOnlyAppGroupDomains(QString appGroupDirectory) : m_directory(std::move(appGroupDirectory))
{
}

std::unique_ptr<UserDefaultsDomains> ReadOnlyAppGroupDomains::openForAnotherThread() const
{
    return std::make_unique<ReadOnlyAppGroupDomains>(m_directory);
}

UserDefaults& ReadOnlyAppGroupDomains::standard()
{
    return m_standard;
}

UserDefaults* ReadOnlyAppGroupDomains::appGroup()
{
    auto values = readDomain(m_directory);
    if (!values)
        return nullptr;
    m_appGroup.replaceValues(std::move(*values));
    return &m_appGroup;
}

} // namespace vimo
