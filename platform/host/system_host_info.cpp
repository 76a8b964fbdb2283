#include "platform/host/system_host_info.h"

#include <QFile>
#include <QSysInfo>

namespace vimo {
namespace {

constexpr qint64 kMaxMachineInfoBytes = 64 * 1024;

// The file uses shell-style assignments: a value may be quoted, and a backslash escapes the next
// character except inside single quotes.
QString unquoted(QStringView value)
{
    QString result;
    QChar quote;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (quote.isNull() && (c == u'"' || c == u'\'')) {
            quote = c;
        } else if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (c == u'\\' && quote != u'\'' && i + 1 < value.size()) {
            result += value.at(++i);
        } else {
            result += c;
        }
    }
    return result;
}

std::optional<QString> prettyHostName(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.read(kMaxMachineInfoBytes));
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(u"PRETTY_HOSTNAME="))
            continue;
        const QString name = unquoted(QStringView(trimmed).mid(16)).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}

} // namespace

SystemHostInfo::SystemHostInfo(QString machineInfoPath, std::optional<QString> networkHostName)
    : m_machineInfoPath(std::move(machineInfoPath)), m_networkHostName(std::move(networkHostName))
{
}

std::optional<QString> SystemHostInfo::localizedName() const
{
    if (auto pretty = prettyHostName(m_machineInfoPath))
        return pretty;
    const QString hostName = m_networkHostName.value_or(QSysInfo::machineHostName()).trimmed();
    return hostName.isEmpty() ? std::nullopt : std::optional(hostName);
}

QString SystemHostInfo::systemVersion() const
{
    return QSysInfo::prettyProductName();
}

QString SystemHostInfo::kernelVersion() const
{
    return QSysInfo::kernelVersion();
}

} // namespace vimo
