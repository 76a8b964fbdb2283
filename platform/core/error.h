#pragma once

#include <QString>

#include <exception>

namespace vimo {

// The one base of every failure that crosses an asynchronous boundary or a decoder. Owners catch
// it and turn the description into a status text, a lamp state or a console line.
class Error : public std::exception {
public:
    explicit Error(QString description) : m_description(std::move(description)), m_utf8(m_description.toUtf8()) { }

    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

} // namespace vimo
