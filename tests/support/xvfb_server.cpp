#include "tests/support/xvfb_server.h"

#include "tests/support/child_process.h"

#include <QDeadlineTimer>

namespace vimo::test {

XvfbServer::XvfbServer(QSize screen)
{
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.setStandardErrorFile(QProcess::nullDevice());
    endWithThisProcess(m_server);
    // The display number arrives on standard output once the server accepts connections.
    const QString screenMode = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    m_server.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"), screenMode,
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_server.waitForStarted(5'000))
        return;
    const QDeadlineTimer deadline(20'000);
    QByteArray output;
    while (!output.contains('\n') && !deadline.hasExpired() && m_server.waitForReadyRead(int(deadline.remainingTime())))
        output += m_server.readAllStandardOutput();
    bool ok = false;
    const int number = output.trimmed().toInt(&ok);
    if (ok)
        m_display = u':' + QString::number(number);
}

XvfbServer::~XvfbServer()
{
    m_server.terminate();
    if (!m_server.waitForFinished(3'000)) {
        m_server.kill();
        m_server.waitForFinished(3'000);
    }
}

} // namespace vimo::test
