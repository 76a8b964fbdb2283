#pragma once

#include "platform/clock/clock.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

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

// One record of the cloud database: a type, a name unique within the database, and typed fields.
// The record remembers which fields were set on this copy; a save sends only those and leaves the
// stored values of every other field as they are.
class CloudRecord {
public:
    CloudRecord() = default;
    // A new record: nothing set yet.
    CloudRecord(QString recordType, QString recordName);
    // A record as the database holds it: its fields count as unchanged. unreadableKeys are fields
    // that are stored but could not be read (damaged, or of a kind this version does not know).
    CloudRecord(QString recordType, QString recordName, QMap<QString, CloudValue> storedFields,
        QSet<QString> unreadableKeys = {});

    const QString& recordType() const { return m_recordType; }
    const QString& recordName() const { return m_recordName; }

    const QMap<QString, CloudValue>& fields() const { return m_fields; }
    const QSet<QString>& changedKeys() const { return m_changedKeys; }
    // Such a field reads as absent; a save that does not set it leaves the stored value as it is.
    bool isUnreadable(const QString& key) const { return m_unreadableKeys.contains(key); }
    const QSet<QString>& unreadableKeys() const { return m_unreadableKeys; }
    // Text fields that a bounded fetch left where they are stored, being longer than its bound
    // (CloudFetchBounds); they read as absent, as unreadable ones do.
    const QSet<QString>& overlongKeys() const { return m_overlongKeys; }
    void markOverlong(const QString& key);
    // Takes out every text field longer than maxLength code points and marks it overlong.
    void leaveOutTextsLongerThan(qsizetype maxLength);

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
    QString m_recordType;
    QString m_recordName;
    QMap<QString, CloudValue> m_fields;
    QSet<QString> m_changedKeys;
    QSet<QString> m_unreadableKeys;
    QSet<QString> m_overlongKeys;
};

} // namespace vimo
