#include "platform/text/plain_text.h"

#include <QChar>

namespace vimo {
namespace {

bool isLineBreakOrTab(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString filtered(const QString& text, qsizetype maxCharacters, bool breaksAsSpaces)
{
    QString result;
    result.reserve(std::min(text.size(), maxCharacters * 2));
    qsizetype kept = 0;
    for (qsizetype i = 0; i < text.size() && kept < maxCharacters; ++i) {
        char32_t c = text.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        if (breaksAsSpaces && isLineBreakOrTab(c)) {
            result += u' ';
            ++kept;
        } else if (!isHiddenControl(c)) {
            if (pair) {
                result += text.at(i);
                result += text.at(i + 1);
            } else {
                result += QChar(char16_t(c));
            }
            ++kept;
        }
        if (pair)
            ++i;
    }
    return result;
}

} // namespace

bool isHiddenControl(char32_t c)
{
    if (QChar::category(c) == QChar::Other_Control)
        return true;
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

QString displayLine(const QString& text, qsizetype maxCharacters)
{
    return filtered(text, maxCharacters, true);
}

QString cleanedName(const QString& text, qsizetype maxCharacters)
{
    return filtered(text, maxCharacters, false);
}

qsizetype codePointCount(QStringView text)
{
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            ++pairs;
            ++i;
        }
    }
    return text.size() - pairs;
}

} // namespace vimo
