#pragma once

#include "platform/defaults/user_defaults.h"

#include <QMap>

#include <memory>

namespace vimo {

// A preferences domain that only holds what it was given; every change is refused.
class ReadOnlyUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    using Values = QMap<QString, DefaultsValue>;

    using UserDefaults::UserDefaults;

    void replaceValues(Values values) { m_values = std::move(values); }

protected:
    std::optional<DefaultsValue> read(const QString& key) const override;
    bool write(const QString& key, const std::optional<DefaultsValue>& value) override;

private:
    Values m_values;
};

// The domains of the widget, which never writes: the App Group folder is read where the
// application keeps it, and the standard domain is an empty one of its own. Nothing is made,
// written, renamed or moved aside. Each appGroup() reads the file afresh: a missing folder or
// file is an empty domain; a folder or file that cannot be read, or a file that is no preferences
// file, cannot be opened (nullptr). The domain returned stays the same object, so a pointer from
// an earlier call sees the latest read. One object per thread.
class ReadOnlyAppGroupDomains final : public UserDefaultsDomains {
public:
    explicit ReadOnlyAppGroupDomains(QString appGroupDirectory);

    UserDefaults& standard() override;
    UserDefaults* appGroup() override;
    std::unique_ptr<UserDefaultsDomains> openForAnotherThread() const override;

private:
    QString m_directory;
    ReadOnlyUserDefaults m_standard;
    ReadOnlyUserDefaults m_appGroup;
};

} // namespace vimo
