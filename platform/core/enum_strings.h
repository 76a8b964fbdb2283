#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace vimo {

// Every stored enumeration specialises EnumStrings with one table, in case order:
//   template <> struct EnumStrings<Fruit> {
//       static constexpr std::array table{std::pair{Fruit::apple, std::string_view{"apple"}}, ...};
//   };
// toString and enumFromString are then exact and case-sensitive in both directions.
template <typename E> struct EnumStrings;

template <typename E> constexpr auto allCases()
{
    std::array<E, EnumStrings<E>::table.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = EnumStrings<E>::table[i].first;
    return cases;
}

template <typename E> constexpr std::string_view storedName(E value)
{
    for (const auto& [candidate, name] : EnumStrings<E>::table) {
        if (candidate == value)
            return name;
    }
    return {};
}

template <typename E> QString toString(E value)
{
    const std::string_view name = storedName(value);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

template <typename E> std::optional<E> enumFromString(QStringView text)
{
    for (const auto& [candidate, name] : EnumStrings<E>::table) {
        if (text == QLatin1StringView(name.data(), qsizetype(name.size())))
            return candidate;
    }
    return std::nullopt;
}

} // namespace vimo
