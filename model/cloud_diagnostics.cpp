#include "model/cloud_diagnostics.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace vimo {

CloudDiagnostics CloudDiagnostics::placeholder(QString containerIdentifier, std::optional<QString> localDeviceID)
{
    CloudDiagnostics diagnostics;
    diagnostics.containerIdentifier = std::move(containerIdentifier);
    diagnostics.localDeviceID = std::move(localDeviceID).value_or(QStringLiteral("unknown"));
    return diagnostics;
}

QString CloudDiagnostics::shortForm(const QString& text)
{
    constexpr qsizetype kHead = 6;
    constexpr qsizetype kTail = 4;
    constexpr qsizetype kShortest = 13;

    // Cut only between user-perceived characters, never inside an emoji or a combined letter.
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        boundaries.append(at);
    const qsizetype characters = boundaries.size();
    if (characters < kShortest)
        return text;
    const qsizetype headEnd = boundaries.at(kHead - 1);
    const qsizetype tailStart = boundaries.at(characters - kTail - 1);
    return text.left(headEnd) + QStringLiteral("...") + text.mid(tailStart);
}

} // namespace vimo
