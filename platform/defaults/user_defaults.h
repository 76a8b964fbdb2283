#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace vimo {

// The value kinds a preferences domain keeps apart.
using DefaultsValue = std::variant<bool, qint64, double, QString, QByteArray, QStringList>;

// One preferences domain (the application's own, or the App Group shared with the widget).
// Typed readers give nothing for an absent key or a value of another kind.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<DefaultsValue> value(const QString& key) const { return read(key); }
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    // A double, or an integer widened to one.
    std::optional<double> number(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;

    // Both return false when the domain could not store the change; what was stored stays as it
    // was. valueChanged fires only when the stored value really changed.
    bool setValue(const QString& key, const DefaultsValue& value);
    bool removeValue(const QString& key);

    // True while the domain's stored values exist but could not be read: a key that reads as
    // absent may well be stored.
    virtual bool hasUnreadableStore() const { return false; }
    // While hasUnreadableStore(): where the values are kept and why they cannot be read, for the
    // user; empty otherwise.
    virtual QString unreadableStoreReason() const { return {}; }
    // Reads the stored values again when they changed since the last look (another process wrote
    // or mended them).
    virtual void reloadIfChanged() { }

Q_SIGNALS:
    void valueChanged(const QString& key);
    // hasUnreadableStore() changed, at a look at the stored values. Emitted on the domain's own
    // thread, also under its file lock: listeners connect queued.
    void readabilityChanged();

protected:
    virtual std::optional<DefaultsValue> read(const QString& key) const = 0;
    virtual bool write(const QString& key, const std::optional<DefaultsValue>& value) = 0;

private:
    bool change(const QString& key, const std::optional<DefaultsValue>& value);
};

// The two domains of this process. The App Group domain may be impossible to open (its directory
// cannot be made, its file cannot be read); callers then skip what they meant to share.
class UserDefaultsDomains {
public:
    virtual ~UserDefaultsDomains() = default;
    virtual UserDefaults& standard() = 0;
    virtual UserDefaults* appGroup() = 0;
    // The same two domains through objects of their own, for another thread (a domain object
    // belongs to the thread that uses it).
    virtual std::unique_ptr<UserDefaultsDomains> openForAnotherThread() const = 0;
};

} // namespace vimo
