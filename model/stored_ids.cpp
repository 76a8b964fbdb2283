#include "model/stored_ids.h"

#include <QString>

#include <algorithm>

namespace vimo {
namespace {

// Lifts surrogates above U+E000..U+FFFF so that comparing UTF-16 units at the first difference
// gives code point order.
char16_t codePointRank(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

} // namespace

bool codePointLess(QStringView a, QStringView b)
{
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (right == b.end())
        return false;
    if (left == a.end())
        return true;
    return codePointRank(left->unicode()) < codePointRank(right->unicode());
}

bool CanonicalIdOrder::operator()(QStringView a, QStringView b) const
{
    const QString canonicalA = a.toString().normalized(QString::NormalizationForm_C);
    const QString canonicalB = b.toString().normalized(QString::NormalizationForm_C);
    if (codePointLess(canonicalA, canonicalB))
        return true;
    if (codePointLess(canonicalB, canonicalA))
        return false;
    return codePointLess(a, b);
}

bool canStoreInList(QStringView id, QStringView separators)
{
    return !id.isEmpty()
        && std::none_of(separators.begin(), separators.end(), [&](QChar separator) { return id.contains(separator); });
}

} // namespace vimo
