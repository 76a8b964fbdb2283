#pragma once

#include <QString>
#include <QStringView>

#include <concepts>
#include <initializer_list>
#include <variant>

namespace vimo {

// One argument of a localized format: an integer for "%lld", a text for "%@".
class TextArgument {
public:
    template <std::integral T>
    TextArgument(T number) : m_value(qint64(number)) { }                  // NOLINT(google-explicit-constructor)
    TextArgument(QString text) : m_value(std::move(text)) { }             // NOLINT(google-explicit-constructor)
    TextArgument(const char* text) : m_value(QString::fromUtf8(text)) { } // NOLINT(google-explicit-constructor)

    QString toText() const;

private:
    std::variant<qint64, QString> m_value;
};

// User-visible texts are looked up by their English text. Only English exists, so the lookup
// returns the key; the format arguments replace "%lld" and "%@" in order, and "%%" is a percent sign.
QString localized(QStringView englishText);
QString localized(QStringView englishFormat, std::initializer_list<TextArgument> arguments);

} // namespace vimo
