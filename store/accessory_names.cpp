#include "store/accessory_names.h"

#include "model/name_matching.h"
#include "model/stored_ids.h"

#include <algorithm>
#include <array>

namespace vimo {
namespace {

constexpr std::array<QStringView, 5> kInputWords{u"keyboard", u"mouse", u"trackpad", u"pencil", u"controller"};
constexpr std::array<QStringView, 7> kAudioWords{
    u"airpod", u"beats", u"buds", u"headphone", u"powerbeats", u"max", u"pods"};
constexpr qsizetype kIDDigits = 12;

bool containsAny(const QString& folded, const auto& words)
{
    return std::any_of(words.begin(), words.end(), [&](QStringView word) { return containsWord(folded, word); });
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

bool isAudioName(const QString& name)
{
    const QString folded = foldedName(name);
    return !containsAny(folded, kInputWords) && containsAny(folded, kAudioWords);
}

QString audioDeviceID(const std::optional<QString>& address, const QString& name)
{
    const QString lower = (address && !address->isEmpty() ? *address : name).toLower();
    QString digits;
    for (const QChar c : lower) {
        if (isHexDigit(c)) {
            digits += c;
            if (digits.size() == kIDDigits)
                break;
        }
    }
    if (!digits.isEmpty())
        return u"audio-" + digits;
    QString kept = lower;
    kept.removeIf([](QChar c) { return kStoredIdSeparators.contains(c); });
    return u"audio-" + kept;
}

} // namespace vimo
