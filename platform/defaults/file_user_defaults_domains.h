#pragma once

#include "platform/defaults/json_file_user_defaults.h"

namespace vimo {

// The standard and App Group domains as JSON files under $XDG_CONFIG_HOME.
class FileUserDefaultsDomains final : public UserDefaultsDomains {
public:
    FileUserDefaultsDomains(const QString& standardDirectory, QString appGroupDirectory);

    // The folders named by this build's bundle and App Group identifiers.
    static std::unique_ptr<FileUserDefaultsDomains> forThisBuild();

    UserDefaults& standard() override;
    UserDefaults* appGroup() override;
    std::unique_ptr<UserDefaultsDomains> openForAnotherThread() const override;

private:
    using History = std::shared_ptr<JsonFileUserDefaults::ReadInThisRun>;

    FileUserDefaultsDomains(
        const QString& standardDirectory, History standardHistory, QString appGroupDirectory, History appGroupHistory);

    JsonFileUserDefaults m_standard;
    QString m_appGroupDirectory;
    History m_appGroupHistory;
    std::unique_ptr<JsonFileUserDefaults> m_appGroup;
};

} // namespace vimo
