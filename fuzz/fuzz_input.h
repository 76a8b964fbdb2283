#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <optional>

namespace vimo::fuzz {

// A fuzzer's input read as a row of fields: a byte, a little-endian number, or a text of a length
// byte and that many bytes. A field cut short by the end of the input is none and takes nothing.
class FuzzInput {
public:
    explicit FuzzInput(QByteArrayView input) : m_input(input) { }

    std::optional<quint8> byte()
    {
        const auto read = take(1);
        return read ? std::optional(quint8(read->front())) : std::nullopt;
    }

    template <typename T> std::optional<T> number()
    {
        const auto read = take(sizeof(T));
        return read ? std::optional(qFromLittleEndian<T>(read->data())) : std::nullopt;
    }

    std::optional<QByteArray> bytes()
    {
        const qsizetype length = m_input.isEmpty() ? 0 : quint8(m_input.front());
        const auto read = take(1 + length);
        return read ? std::optional(read->sliced(1).toByteArray()) : std::nullopt;
    }

    std::optional<QString> text()
    {
        const auto read = bytes();
        return read ? std::optional(QString::fromUtf8(*read)) : std::nullopt;
    }

private:
    std::optional<QByteArrayView> take(qsizetype size)
    {
        if (m_input.size() < size)
            return std::nullopt;
        const QByteArrayView read = m_input.first(size);
        m_input = m_input.sliced(size);
        return read;
    }

    QByteArrayView m_input;
};

} // namespace vimo::fuzz
