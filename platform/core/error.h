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

    // Whether the console already said the description: whoever said it marks the failure, so
    // that the owners' own lines (console::warning of a failure) do not repeat it. Copies keep the mark.
    bool alreadySaid() const noexcept { return m_alreadySaid; }
    void markSaid() noexcept { m_alreadySaid = true; }

private:
    QString m_description;
    QByteArray m_utf8;
    bool m_alreadySaid = false;
};

} // namespace vimo
