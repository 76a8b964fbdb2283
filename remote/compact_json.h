#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace vimo {

// One flat JSON object written straight to bytes, exactly as QJsonDocument writes the same object
// once it has read it, in its compact form: members ordered by name, whole numbers that fit 64 bits
// with all their digits, other numbers in their shortest form, strings as UTF-8 with the same
// escapes. Building a QJsonObject
// for each message costs several times more than the cipher that seals it.
class CompactJsonObject {
public:
    CompactJsonObject();

    // Each name is written once; the writer does not look for repeats.
    void addBool(const QString& name, bool value);
    void addInteger(const QString& name, qint64 value);
    // Throws vimo::Error for NaN or an infinity, which JSON cannot hold.
    void addNumber(const QString& name, double value);
    void addString(const QString& name, QStringView value);
    // Latin-1 text that needs no escape (Base64, the stored names of cases).
    void addAsciiString(const QString& name, QByteArrayView value);

    QByteArray json() const;

private:
    struct Member {
        QString name;
        qsizetype begin;
        qsizetype end;
    };
    void add(const QString& name, QByteArrayView written);
    void begin(const QString& name);
    void end();

    std::vector<Member> m_members;
    // The written values, one after another.
    QByteArray m_values;
};

// A JSON string literal of text, quotes included, as QJsonDocument writes it.
void appendJsonString(QByteArray& out, QStringView text);

} // namespace vimo
