#include "platform/defaults/file_user_defaults_domains.h"

#include "platform/core/build_settings.h"
#include "platform/core/paths.h"

namespace vimo {

FileUserDefaultsDomains::FileUserDefaultsDomains(const QString& standardDirectory, QString appGroupDirectory)
    : m_standard(standardDirectory), m_appGroupDirectory(std::move(appGroupDirectory))
{
}

std::unique_ptr<FileUserDefaultsDomains> FileUserDefaultsDomains::forThisBuild()
{
    return std::make_unique<FileUserDefaultsDomains>(
        paths::configDirectory(QString::fromLatin1(build::bundleId)), paths::appGroupDirectory());
}

std::unique_ptr<UserDefaultsDomains> FileUserDefaultsDomains::openForAnotherThread() const
{
    return std::make_unique<FileUserDefaultsDomains>(m_standard.directory(), m_appGroupDirectory);
}

UserDefaults& FileUserDefaultsDomains::standard()
{
    return m_standard;
}

UserDefaults* FileUserDefaultsDomains::appGroup()
{
    // This process is the domain's only writer (the widget only reads it), so an open serves what
    // is loaded; each write still starts from the file as it is on disk.
    if (!m_appGroup)
        m_appGroup = std::make_unique<JsonFileUserDefaults>(m_appGroupDirectory);
    return m_appGroup->canOpen() ? m_appGroup.get() : nullptr;
}

} // namespace vimo
