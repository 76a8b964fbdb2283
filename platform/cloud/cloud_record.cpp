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

CloudValueKind kindOf(const CloudValue& value)
{
    return CloudValueKind(1 << value.index());
}

namespace {

// The bytes a value takes in memory, as a stand-in for its stored size where a database cannot
// measure its own form.
qsizetype sizeOf(const CloudScalar& scalar)
{
    if (const auto* text = std::get_if<QString>(&scalar))
        return text->size() * qsizetype(sizeof(QChar));
    if (const auto* bytes = std::get_if<QByteArray>(&scalar))
        return bytes->size();
    return qsizetype(sizeof(double));
}

qsizetype sizeOf(const CloudValue& value)
{
    if (const auto* list = std::get_if<CloudList>(&value)) {
        qsizetype total = 0;
        for (const CloudScalar& element : *list)
            total += sizeOf(element);
        return total;
    }
    return std::visit(
        [](const auto& held) -> qsizetype {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, CloudList>)
                return 0;
            else
                return sizeOf(CloudScalar(held));
        },
        value);
}

} // namespace

CloudRecord::CloudRecord(QString recordType, QString recordName)
    : m_recordType(std::move(recordType)), m_recordName(std::move(recordName))
{
}

CloudRecord::CloudRecord(
    QString recordType, QString recordName, QMap<QString, CloudValue> storedFields, QSet<QString> unreadableKeys)
    : m_recordType(std::move(recordType)),
      m_recordName(std::move(recordName)),
      m_fields(std::move(storedFields)),
      m_unreadableKeys(std::move(unreadableKeys)),
      m_stored(true)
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

void CloudRecord::markUnreadable(const QString& key)
{
    m_fields.remove(key);
    m_unreadableKeys.insert(key);
}

void CloudRecord::leaveOut(const CloudFetchBounds& bounds)
{
    QStringList overlong;
    QStringList unasked;
    for (auto field = m_fields.cbegin(); field != m_fields.cend(); ++field) {
        const CloudValue& value = field.value();
        const auto* text = std::get_if<QString>(&value);
        if (!bounds.kinds.testFlag(kindOf(value)))
            unasked.append(field.key());
        else if (text ? codePointCount(*text) > bounds.maxTextLength : sizeOf(value) > bounds.maxValueBytes)
            overlong.append(field.key());
    }
    for (const QString& key : std::as_const(overlong))
        markOverlong(key);
    for (const QString& key : std::as_const(unasked))
        markUnreadable(key);
}

bool CloudRecord::isAsRead(const QString& key, const std::optional<CloudValue>& stored) const
{
    const auto found = m_readValues.constFind(key);
    if (found == m_readValues.cend())
        return false;
    return !found->unread && found->value == stored;
}

void CloudRecord::setValue(const QString& key, CloudValue value)
{
    if (m_stored && !m_readValues.contains(key)) {
        ReadValue before;
        before.unread = m_unreadableKeys.contains(key) || m_overlongKeys.contains(key);
        if (const CloudValue* held = this->value(key))
            before.value = *held;
        m_readValues.insert(key, std::move(before));
    }
    m_unreadableKeys.remove(key);
    m_overlongKeys.remove(key);
    m_fields.insert(key, std::move(value));
    m_changedKeys.insert(key);
}

} // namespace vimo
