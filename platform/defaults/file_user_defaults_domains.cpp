#include "platform/defaults/file_user_defaults_domains.h"

#include "platform/core/build_settings.h"
#include "platform/core/paths.h"

namespace vimo {

FileUserDefaultsDomains::FileUserDefaultsDomains(const QString& standardDirectory, QString appGroupDirectory)
    : FileUserDefaultsDomains(standardDirectory, std::make_shared<JsonFileUserDefaults::ReadInThisRun>(),
        std::move(appGroupDirectory), std::make_shared<JsonFileUserDefaults::ReadInThisRun>())
{
}

FileUserDefaultsDomains::FileUserDefaultsDomains(
    const QString& standardDirectory, History standardHistory, QString appGroupDirectory, History appGroupHistory)
    : m_standard(standardDirectory, std::move(standardHistory)),
      m_appGroupDirectory(std::move(appGroupDirectory)),
      m_appGroupHistory(std::move(appGroupHistory))
{
}

std::unique_ptr<FileUserDefaultsDomains> FileUserDefaultsDomains::forThisBuild()
{
    return std::make_unique<FileUserDefaultsDomains>(
        paths::configDirectory(QString::fromLatin1(build::bundleId)), paths::appGroupDirectory());
}

std::unique_ptr<UserDefaultsDomains> FileUserDefaultsDomains::openForAnotherThread() const
{
    // What one object of this process read, the other thread's objects know: a file broken
    // meanwhile is kept for them too.
    return std::unique_ptr<FileUserDefaultsDomains>(new FileUserDefaultsDomains(
        m_standard.directory(), m_standard.history(), m_appGroupDirectory, m_appGroupHistory));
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
        m_appGroup = std::make_unique<JsonFileUserDefaults>(m_appGroupDirectory, m_appGroupHistory);
    // One that could not be read is looked at again, so that it comes back once it can be.
    else if (m_appGroup->hasUnreadableStore())
        m_appGroup->reloadIfChanged();
    return m_appGroup->canOpen() ? m_appGroup.get() : nullptr;
}

} // namespace vimo
