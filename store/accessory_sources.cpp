#include "store/accessory_sources.h"

#include "model/name_matching.h"
#include "store/property_values.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vimo {
namespace {

constexpr qint64 kLowest = 0;
constexpr qint64 kHighest = 100;

// Words that let a lone source stand for a device whose name matches nothing.
constexpr std::array<QStringView, 6> kLoneSourceWords{u"airpod", u"beats", u"buds", u"pods", u"max", u"head"};

qint64 clampedLevel(qint64 level)
{
    return std::clamp(level, kLowest, kHighest);
}

QString normalised(const QString& name)
{
    return foldedName(name).simplified();
}

// Characters as a reader counts them (an accent or an emoji sequence is one).
qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (boundaries.toNextBoundary() > 0)
        ++count;
    return count;
}

QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

void parsePmsetMatch(const QRegularExpressionMatch& match, AccessorySourceTable& sources)
{
    for (int group = 1; group <= 3; ++group) {
        if (match.capturedStart(group) < 0)
            return;
    }
    bool ok = false;
    const qint64 level = match.capturedView(2).toLongLong(&ok);
    if (!ok)
        return;
    const QString name = match.captured(1);
    if (name.startsWith(u"InternalBattery"))
        return;
    const QString status = match.captured(3).toLower();
    sources.insert_or_assign(
        name, AccessorySource{clampedLevel(level), status.contains(u"charging") && !status.contains(u"dis")});
}

} // namespace

qint64 levelFromCapacity(qint64 current, qint64 maximum)
{
    if (maximum < 1)
        return clampedLevel(current);
    if (current <= 0)
        return kLowest;
    if (current >= maximum)
        return kHighest;
    // Exact in integers for every ordinary capacity; beyond that a double is close enough and
    // cannot overflow, since the ratio is below one.
    if (maximum <= std::numeric_limits<qint64>::max() / 201)
        return (200 * current + maximum) / (2 * maximum);
    return qint64(std::round(double(current) / double(maximum) * 100.0));
}

AccessorySourceTable sourcesFromDescriptions(const QList<PowerSourceDescription>& descriptions)
{
    AccessorySourceTable sources;
    for (const PowerSourceDescription& description : descriptions) {
        const std::optional<QString> name = textValue(description.value(power_source::kName));
        if (!name)
            continue;
        if (textValue(description.value(power_source::kType)) == power_source::kInternalBatteryType)
            continue;
        const std::optional<qint64> current = integerValue(description.value(power_source::kCurrentCapacity));
        if (!current)
            continue;
        const qint64 maximum = integerValue(description.value(power_source::kMaxCapacity)).value_or(100);
        const bool charging = booleanValue(description.value(power_source::kIsCharging)).value_or(false);
        sources.insert_or_assign(*name, AccessorySource{levelFromCapacity(*current, maximum), charging});
    }
    return sources;
}

AccessorySourceTable parsePmsetOutput(const QByteArray& output)
{
    static const QRegularExpression line(QStringLiteral(R"(^\s*-(.+?) \(id=\d+\)\s+(\d+)%;\s*([A-Za-z ]+))"),
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
    AccessorySourceTable sources;
    if (!line.isValid())
        return sources;
    const QString text = strictUtf8(output);
    for (auto matches = line.globalMatch(text); matches.hasNext();)
        parsePmsetMatch(matches.next(), sources);
    return sources;
}

QStringList describe(const AccessorySourceTable& sources)
{
    QStringList texts;
    for (const auto& [name, source] : sources)
        texts.append(name + u'=' + QString::number(source.level) + u'%');
    return texts;
}

std::optional<SourceMatch> matchSource(
    const QString& deviceName, const AccessorySourceTable& sources, const QStringList& namesReadThisPass)
{
    const QString key = normalised(deviceName);
    if (key.isEmpty())
        return std::nullopt;

    std::optional<SourceMatch> best;
    qsizetype bestLength = -1;
    for (const auto& [name, source] : sources) {
        const QString candidate = normalised(name);
        // A source without a name would be "the beginning" of every device name.
        if (candidate.isEmpty())
            continue;
        if (candidate != key && !candidate.startsWith(key) && !key.startsWith(candidate))
            continue;
        const qsizetype length = characterCount(name);
        if (length > bestLength) {
            best = SourceMatch{name, source};
            bestLength = length;
        }
    }
    if (best)
        return best;

    if (sources.size() == 1) {
        const auto& [name, source] = *sources.begin();
        const QString lone = normalised(name);
        const bool readAlready = std::any_of(namesReadThisPass.begin(), namesReadThisPass.end(),
            [&](const QString& read) { return normalised(read) == lone; });
        if (!readAlready && std::any_of(kLoneSourceWords.begin(), kLoneSourceWords.end(), [&](QStringView word) {
                return containsWord(lone, word);
            }))
            return SourceMatch{name, source};
    }
    return std::nullopt;
}

} // namespace vimo
