#include "platform/defaults/user_defaults.h"

#include <cmath>

namespace vimo {
namespace {

template <typename T> std::optional<T> valueOf(const std::optional<DefaultsValue>& value)
{
    if (value) {
        if (const T* typed = std::get_if<T>(&*value))
            return *typed;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> UserDefaults::string(const QString& key) const
{
    return valueOf<QString>(read(key));
}
std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    return valueOf<QByteArray>(read(key));
}
std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    return valueOf<bool>(read(key));
}
std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    return valueOf<qint64>(read(key));
}
std::optional<QStringList> UserDefaults::stringList(const QString& key) const
{
    return valueOf<QStringList>(read(key));
}

std::optional<double> UserDefaults::number(const QString& key) const
{
    const auto value = read(key);
    if (const auto integer = valueOf<qint64>(value))
        return double(*integer);
    return valueOf<double>(value);
}

bool UserDefaults::setValue(const QString& key, const DefaultsValue& value)
{
    // No file format keeps a non-finite number, and NaN would never compare equal to itself.
    if (const double* number = std::get_if<double>(&value); number && !std::isfinite(*number))
        return false;
    return change(key, value);
}

bool UserDefaults::removeValue(const QString& key)
{
    return change(key, std::nullopt);
}

bool UserDefaults::change(const QString& key, const std::optional<DefaultsValue>& value)
{
    if (read(key) == value)
        return true;
    if (!write(key, value))
        return false;
    Q_EMIT valueChanged(key);
    return true;
}

} // namespace vimo
