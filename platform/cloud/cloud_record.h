#pragma once

#include "platform/clock/clock.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QFlags>

#include <algorithm>
#include <limits>
#include <optional>
#include <variant>

namespace vimo {

// A date field, kept apart from plain numbers so that readers can tell the two kinds.
struct CloudDate {
    TimePoint time = 0;
    bool operator==(const CloudDate&) const = default;
};

// One element of a list field. Lists written by other devices may mix kinds.
using CloudScalar = std::variant<QString, qint64, double, CloudDate, QByteArray>;
using CloudList = QList<CloudScalar>;

// The typed value of one record field.
using CloudValue = std::variant<QString, qint64, double, CloudDate, QByteArray, CloudList>;

CloudList toCloudList(const QStringList& strings);

// False for a number or date that is NaN or infinite: no database stores one as the same kind.
bool isFinite(const CloudScalar& scalar);

// The kinds of field, one bit each, in the order of CloudValue's alternatives.
enum class CloudValueKind { text = 0x01, integer = 0x02, real = 0x04, date = 0x08, bytes = 0x10, list = 0x20 };
Q_DECLARE_FLAGS(CloudValueKinds, CloudValueKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(CloudValueKinds)
constexpr CloudValueKinds kEveryValueKind = CloudValueKinds::fromInt(0x3f);

CloudValueKind kindOf(const CloudValue& value);

// What a fetch reads at most, so that another device's field of any size or kind is never read
// whole. A field it leaves out stays where it is stored: the record holds no value for it, and lists
// it among its overlong keys (over a bound) or its unreadable ones (of a kind not asked for).
struct CloudFetchBounds {
    // Characters (code points) of a text.
    qsizetype maxTextLength = std::numeric_limits<qsizetype>::max();
    // Bytes of a value of any other kind, as the database stores it (a list with all its elements);
    // each database measures its own form, so this is a bound, not an exact size.
    qsizetype maxValueBytes = std::numeric_limits<qsizetype>::max();
    CloudValueKinds kinds = kEveryValueKind;

    // Whether each record exists, and nothing of its fields.
    static CloudFetchBounds existenceOnly() { return {0, 0, {}}; }

    // The bounds as a query takes them: one beyond any stored value stands for none.
    qint64 queryTextBound() const { return std::min<qint64>(maxTextLength, qint64(1) << 40); }
    qint64 queryValueBound() const { return std::min<qint64>(maxValueBytes, qint64(1) << 40); }
};

// One record of the cloud database: a type, a name unique within the database, and typed fields.
// The record remembers which fields were set on this copy; a save sends only those and leaves the
// stored values of every other field as they are.
class CloudRecord {
public:
    CloudRecord() = default;
    // A new record: nothing set yet.
    CloudRecord(QString recordType, QString recordName);
    // A record as the database holds it: its fields count as unchanged. unreadableKeys are fields
    // that are stored but could not be read (damaged, of a kind this version does not know, or of a
    // kind the fetch did not ask for).
    CloudRecord(QString recordType, QString recordName, QMap<QString, CloudValue> storedFields,
        QSet<QString> unreadableKeys = {});

    const QString& recordType() const { return m_recordType; }
    const QString& recordName() const { return m_recordName; }

    const QMap<QString, CloudValue>& fields() const { return m_fields; }
    const QSet<QString>& changedKeys() const { return m_changedKeys; }
    // Such a field reads as absent; a save that does not set it leaves the stored value as it is.
    bool isUnreadable(const QString& key) const { return m_unreadableKeys.contains(key); }
    const QSet<QString>& unreadableKeys() const { return m_unreadableKeys; }
    // Fields that a bounded fetch left where they are stored, being over its bound
    // (CloudFetchBounds); they read as absent, as unreadable ones do.
    const QSet<QString>& overlongKeys() const { return m_overlongKeys; }
    void markOverlong(const QString& key);
    void markUnreadable(const QString& key);
    // Takes out what a fetch within the bounds would have left where it is stored.
    void leaveOut(const CloudFetchBounds& bounds);

    // A record as the database holds it (not one made new here).
    bool isStored() const { return m_stored; }
    // Whether the database still holds for a key changed on this stored copy what it held when
    // the copy was read: stored is what it holds now (none: absent). A key the fetch left unread
    // gives nothing to compare with, and counts as changed.
    bool isAsRead(const QString& key, const std::optional<CloudValue>& stored) const;

    const CloudValue* value(const QString& key) const;
    // The field when it holds a T; nullptr when it is absent or of another kind.
    template <typename T> const T* valueAs(const QString& key) const
    {
        const CloudValue* found = value(key);
        return found ? std::get_if<T>(found) : nullptr;
    }

    void setValue(const QString& key, CloudValue value);

    bool operator==(const CloudRecord&) const = default;

private:
    // What a key of a stored copy held before it was first changed here.
    struct ReadValue {
        std::optional<CloudValue> value; // none: absent
        bool unread = false;             // unreadable or overlong
        bool operator==(const ReadValue&) const = default;
    };

    QString m_recordType;
    QString m_recordName;
    QMap<QString, CloudValue> m_fields;
    QSet<QString> m_changedKeys;
    QSet<QString> m_unreadableKeys;
    QSet<QString> m_overlongKeys;
    bool m_stored = false;
    QMap<QString, ReadValue> m_readValues;
};

} // namespace vimo
