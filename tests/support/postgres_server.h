#pragma once

#include "tests/support/child_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace vimo::test {

// A PostgreSQL server of the test's own: a fresh cluster in a temporary folder, reached on a Unix
// socket there and on a free port of the loopback address, with password logins and no TLS. The server refuses to run
// as root, so a root run (CI) starts it as the unprivileged user "nobody". The server is a child of the test process
// and ends with it, however that ends (endWithThisProcess). Header-only: the benchmarks use it too.
class PostgresServer {
public:
    static constexpr char kBinaries[] = "/usr/lib/postgresql/15/bin";
    static constexpr char kUser[] = "vimo";
    static constexpr char kPassword[] = "test-only-password";

    PostgresServer() : m_dir(QStringLiteral("/tmp/vimo-pg-XXXXXX"))
    {
        if (!m_dir.isValid() || !QFile::exists(binary("initdb"))) {
            m_problem = QStringLiteral("no PostgreSQL server programs at %1 (scripts/install-deps installs them)")
                            .arg(QString::fromLatin1(kBinaries));
            return;
        }
        // The server's user must reach its folders; nobody else needs to read them.
        QFile::setPermissions(m_dir.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                | QFileDevice::ExeOther);
        QDir(m_dir.path()).mkdir(QStringLiteral("data"));
        QFile password(m_dir.filePath(QStringLiteral("password")));
        if (!password.open(QIODevice::WriteOnly) || password.write(kPassword) < 0)
            return;
        password.close();
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody)
                return;
            m_user = ProcessUser{nobody->pw_uid, nobody->pw_gid};
            for (const char* name : {"data", "password"}) {
                if (::chown(QFile::encodeName(m_dir.filePath(QString::fromLatin1(name))).constData(), m_user->uid,
                        m_user->gid)
                    != 0)
                    return;
            }
        }
        if (!run(QStringLiteral("initdb"),
                {QStringLiteral("-D"), dataPath(), QStringLiteral("-U"), QString::fromLatin1(kUser),
                    QStringLiteral("--pwfile=") + m_dir.filePath(QStringLiteral("password")),
                    QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--encoding=UTF8"),
                    QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")}))
            return;
        // Another process may take the free port before the server binds it: try afresh on another.
        for (int attempt = 0; attempt < 3 && !m_running; ++attempt) {
            if (attempt > 0)
                m_port = freePort();
            m_running = start();
        }
    }

    ~PostgresServer() { stop(); }

    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool isRunning() const { return m_running; }
    // Why the server is not running, for the test's failure message.
    QString problem() const { return m_problem.isEmpty() ? m_output : m_problem; }

    // A connection URI for a database of this server as user, over its socket.
    QString uri(const QString& database, const QString& password = QString::fromLatin1(kPassword),
        const QString& user = QString::fromLatin1(kUser)) const
    {
        // One arg() for all: the encoded folder holds "%2F", which a second arg() would take for its own.
        return QStringLiteral("postgresql://%1:%2@/%3?host=%4&port=%5")
            .arg(user, QString::fromLatin1(QUrl::toPercentEncoding(password)), database,
                QString::fromLatin1(QUrl::toPercentEncoding(socketDirectory())), QString::number(m_port));
    }

    // Runs one statement as the server's superuser; false when it failed.
    bool psql(const QString& database, const QString& sql) const
    {
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), QString::fromLatin1(kPassword));
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral("%1/psql").arg(QString::fromLatin1(kBinaries)),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-h"), socketDirectory(), QStringLiteral("-p"), QString::number(m_port),
                QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-d"), database, QStringLiteral("-c"),
                sql});
        return client.waitForFinished(30'000) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    }

    // A database of its own for one test, in the server's encoding (UTF8) or another.
    QString createDatabase(const QString& encoding = {})
    {
        const QString name = QStringLiteral("test_%1").arg(++m_databases);
        const QString options = encoding.isEmpty()
            ? QString()
            : QStringLiteral(" TEMPLATE template0 ENCODING '%1' LOCALE 'C'").arg(encoding);
        return psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1%2").arg(name, options)) ? name
                                                                                                           : QString();
    }

    // Lets only role log in (besides the server's own user), as a pg_hba.conf without a line for
    // anyone else does; allowEveryone() takes the file back.
    bool allowOnly(const QString& role)
    {
        return writeHba(QStringLiteral("local all %1,%2 scram-sha-256\nhost all %1,%2 127.0.0.1/32 scram-sha-256\n")
                            .arg(QString::fromLatin1(kUser), role));
    }
    bool allowEveryone() { return writeHba(m_hba); }

    // Stops the server as an administrator would (a fast shutdown), closing every connection;
    // start() brings it back with everything it stored.
    bool stop()
    {
        m_running = false;
        if (m_server.state() == QProcess::NotRunning)
            return true;
        ::kill(pid_t(m_server.processId()), SIGINT);
        return m_server.waitForFinished(60'000) && m_server.exitStatus() == QProcess::NormalExit
            && m_server.exitCode() == 0;
    }
    bool start()
    {
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.setStandardOutputFile(logPath(), QIODevice::Append);
        m_server.setWorkingDirectory(m_dir.path());
        // A crashed or killed test leaves no server behind: an immediate shutdown follows it.
        endWithThisProcess(m_server, SIGQUIT, m_user);
        m_server.start(binary("postgres"),
            {QStringLiteral("-D"), dataPath(), QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-p"), QString::number(m_port),
                QStringLiteral("-k"), socketDirectory()});
        if (!m_server.waitForStarted(10'000)) {
            m_output = QStringLiteral("postgres: ") + m_server.errorString();
            return false;
        }
        const QDeadlineTimer deadline(60'000);
        while (!deadline.hasExpired()) {
            if (isReady()) {
                m_running = true;
                return true;
            }
            if (m_server.waitForFinished(20))
                break;
        }
        m_output = QStringLiteral("postgres did not start: ") + readLog();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(10'000);
        }
        return false;
    }

    QString socketDirectory() const { return dataPath(); }
    quint16 port() const { return m_port; }

private:
    bool writeHba(const QString& rules)
    {
        QFile file(dataPath() + QStringLiteral("/pg_hba.conf"));
        if (m_hba.isEmpty()) {
            if (!file.open(QIODevice::ReadOnly))
                return false;
            m_hba = QString::fromUtf8(file.readAll());
            file.close();
        }
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(rules.toUtf8()) < 0)
            return false;
        file.close();
        return psql(QStringLiteral("postgres"), QStringLiteral("SELECT pg_reload_conf()"));
    }

    static QString binary(const char* name)
    {
        return QStringLiteral("%1/%2").arg(QString::fromLatin1(kBinaries), QString::fromLatin1(name));
    }
    QString dataPath() const { return m_dir.filePath(QStringLiteral("data")); }

    QString logPath() const { return m_dir.filePath(QStringLiteral("server.log")); }
    QString readLog() const
    {
        QFile log(logPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(4096)) : QString();
    }

    // As pg_ctl waits: the server's lock file names this process and says it takes connections.
    bool isReady() const
    {
        QFile lock(dataPath() + QStringLiteral("/postmaster.pid"));
        if (!lock.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> lines = lock.readAll().split('\n');
        return lines.size() > 7 && lines[0].trimmed().toLongLong() == m_server.processId()
            && lines[7].trimmed() == "ready";
    }

    // Runs one of the server's programs to its end, as the server's user.
    bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_dir.path());
        endWithThisProcess(process, SIGKILL, m_user);
        process.start(binary(qPrintable(program)), arguments);
        const bool done = process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (!done)
            m_output
                = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return done;
    }

    static quint16 freePort()
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
    }

    QTemporaryDir m_dir;
    // Who runs the server: nobody when this process is root (the server refuses to run as root).
    std::optional<ProcessUser> m_user;
    QProcess m_server;
    quint16 m_port = freePort();
    bool m_running = false;
    int m_databases = 0;
    QString m_hba; // as the cluster was made
    QString m_problem;
    QString m_output;
};

} // namespace vimo::test
