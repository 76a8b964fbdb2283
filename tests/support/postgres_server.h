#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace vimo::test {

// A PostgreSQL server of the test's own: a fresh cluster in a temporary folder, reached on a Unix
// socket there and on a free port of the loopback address, with password logins and no TLS. The server refuses to run
// as root, so a root run (CI) starts it as the unprivileged user "nobody". Header-only: the benchmarks use it too.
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
            for (const char* name : {"data", "password"}) {
                if (::chown(QFile::encodeName(m_dir.filePath(QString::fromLatin1(name))).constData(), nobody->pw_uid,
                        nobody->pw_gid)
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

    ~PostgresServer()
    {
        if (m_running)
            stop();
    }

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

    // Stops the server as an administrator would, closing every connection; start() brings it back
    // with everything it stored.
    bool stop()
    {
        return run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataPath(), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                QStringLiteral("stop")});
    }
    bool start()
    {
        return run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataPath(), QStringLiteral("-w"), QStringLiteral("-l"),
                dataPath() + QStringLiteral("/server.log"), QStringLiteral("-o"),
                QStringLiteral("-c listen_addresses=127.0.0.1 -c fsync=off -p %1 -k %2")
                    .arg(m_port)
                    .arg(socketDirectory()),
                QStringLiteral("start")});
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

    bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_dir.path());
        if (::geteuid() == 0)
            process.start(QStringLiteral("runuser"),
                QStringList{
                    QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), binary(qPrintable(program))}
                    + arguments);
        else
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
    quint16 m_port = freePort();
    bool m_running = false;
    int m_databases = 0;
    QString m_hba; // as the cluster was made
    QString m_problem;
    QString m_output;
};

} // namespace vimo::test
