#include "platform/text/localized.h"

namespace vimo {
namespace {

QString lookUp(QStringView englishText)
{
    return englishText.toString();
}

} // namespace

QString TextArgument::toText() const
{
    if (const auto* number = std::get_if<qint64>(&m_value))
        return QString::number(*number);
    return std::get<QString>(m_value);
}

QString localized(QStringView englishText)
{
    return lookUp(englishText);
}

QString localized(QStringView englishFormat, std::initializer_list<TextArgument> arguments)
{
    const QString format = lookUp(englishFormat);
    QString result;
    result.reserve(format.size() + 16);
    auto next = arguments.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QStringView rest = QStringView(format).mid(i);
        if (rest.startsWith(u"%%")) {
            result += u'%';
            i += 1;
        } else if (rest.startsWith(u"%lld") || rest.startsWith(u"%@")) {
            if (next != arguments.end())
                result += (next++)->toText();
            i += rest.startsWith(u"%@") ? 1 : 3;
        } else {
            result += format.at(i);
        }
    }
    return result;
}

} // namespace vimo
