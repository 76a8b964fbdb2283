#include "platform/cloud/cloud_record.h"

#include "platform/text/plain_text.h"

#include <cmath>

namespace vimo {

CloudList toCloudList(const QStringList& strings)
{
    CloudList list;
    list.reserve(strings.size());
    for (const QString& string : strings)
        list.append(string);
    return list;
}

bool isFinite(const CloudScalar& scalar)
{
    if (const auto* real = std::get_if<double>(&scalar))
        return std::isfinite(*real);
    if (const auto* date = std::get_if<CloudDate>(&scalar))
        return std::isfinite(date->time);
    return true;
}

CloudRecord::CloudRecord(QString recordType, QString recordName)
    : m_recordType(std::move(recordType)), m_recordName(std::move(recordName))
{
}

CloudRecord::CloudRecord(
    QString recordType, QString recordName, QMap<QString, CloudValue> storedFields, QSet<QString> unreadableKeys)
    : m_recordType(std::move(recordType)),
      m_recordName(std::move(recordName)),
      m_fields(std::move(storedFields)),
      m_unreadableKeys(std::move(unreadableKeys))
{
}

const CloudValue* CloudRecord::value(const QString& key) const
{
    const auto found = m_fields.constFind(key);
    return found == m_fields.cend() ? nullptr : &found.value();
}

void CloudRecord::markOverlong(const QString& key)
{
    m_fields.remove(key);
    m_overlongKeys.insert(key);
}

void CloudRecord::leaveOutTextsLongerThan(qsizetype maxLength)
{
    QStringList overlong;
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field) {
        const auto* text = std::get_if<QString>(&field.value());
        if (text && codePointCount(*text) > maxLength)
            overlong.append(field.key());
    }
    for (const QString& key : std::as_const(overlong))
        markOverlong(key);
}

void CloudRecord::setValue(const QString& key, CloudValue value)
{
    m_unreadableKeys.remove(key);
    m_overlongKeys.remove(key);
    m_fields.insert(key, std::move(value));
    m_changedKeys.insert(key);
}

} // namespace vimo
