#pragma once

#include "platform/defaults/user_defaults.h"

#include <QMap>

#include <memory>

namespace vimo::test {

// A preferences domain in memory. failWrites makes every change fail, as a full disk would.
class InMemoryUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    using UserDefaults::UserDefaults;

    bool failWrites = false;
    int writeCount = 0;
    // Stands for a file that exists but cannot be read: every read gives nothing meanwhile.
    bool unreadableStore = false;

    bool hasUnreadableStore() const override { return unreadableStore; }
    QString unreadableStoreReason() const override
    {
        return unreadableStore ? QStringLiteral("/fake/preferences.json: Permission denied") : QString();
    }

    bool contains(const QString& key) const { return m_values.contains(key); }

protected:
    std::optional<DefaultsValue> read(const QString& key) const override;
    bool write(const QString& key, const std::optional<DefaultsValue>& value) override;

private:
    QMap<QString, DefaultsValue> m_values;
};

// Both domains in memory; appGroupAvailable = false makes the App Group impossible to open.
class FakeUserDefaultsDomains final : public UserDefaultsDomains {
public:
    bool appGroupAvailable = true;
    int appGroupOpenCount = 0;

    UserDefaults& standard() override { return standardDomain; }
    UserDefaults* appGroup() override
    {
        ++appGroupOpenCount;
        return appGroupAvailable ? &appGroupDomain : nullptr;
    }

    // The same objects: a test reads them once the other thread is done.
    std::unique_ptr<UserDefaultsDomains> openForAnotherThread() const override;

    InMemoryUserDefaults standardDomain;
    InMemoryUserDefaults appGroupDomain;
};

// Another thread's view of fake domains: the same domain objects.
class SharedFakeDomains final : public UserDefaultsDomains {
public:
    explicit SharedFakeDomains(FakeUserDefaultsDomains& domains) : m_domains(domains) { }
    UserDefaults& standard() override { return m_domains.standard(); }
    UserDefaults* appGroup() override { return m_domains.appGroup(); }
    std::unique_ptr<UserDefaultsDomains> openForAnotherThread() const override
    {
        return std::make_unique<SharedFakeDomains>(m_domains);
    }

private:
    FakeUserDefaultsDomains& m_domains;
};

inline std::unique_ptr<UserDefaultsDomains> FakeUserDefaultsDomains::openForAnotherThread() const
{
    return std::make_unique<SharedFakeDomains>(const_cast<FakeUserDefaultsDomains&>(*this));
}

} // namespace vimo::test
