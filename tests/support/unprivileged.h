#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vimo::test {

namespace detail {

// True when nobody may open path as `test` is asked to check it ("-x", "-r").
inline bool nobodyMay(const char* check, const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("runuser"),
        {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), QStringLiteral("test"),
            QString::fromLatin1(check), path});
    return probe.waitForFinished(30'000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Copies file into folder, readable (and runnable) by everyone; the copy's path, or empty.
inline QString copyForEveryone(const QString& file, const QTemporaryDir& folder)
{
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const QString copy = folder.filePath(QFileInfo(file).fileName());
    if (!folder.isValid() || !QFile::setPermissions(folder.path(), everyone) || !QFile::copy(file, copy)
        || !QFile::setPermissions(copy, everyone))
        return {};
    return copy;
}

// How nobody runs this test program: the program itself, or, where nobody cannot reach it (a root
// build under root's own home, common in containers), a copy in a folder of its own under /tmp;
// the same for the leak checker's suppressions. An empty program when no copy could be made.
struct ProgramForNobody {
    QString program;
    QProcessEnvironment environment;
};

inline ProgramForNobody programForNobody(const QTemporaryDir& copies)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child's own private folders go where nobody may write.
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    QString leakOptions = environment.value(QStringLiteral("LSAN_OPTIONS"));
    const QRegularExpression suppressions(QStringLiteral("suppressions=([^:]+)"));
    if (const QRegularExpressionMatch match = suppressions.match(leakOptions);
        match.hasMatch() && !nobodyMay("-r", match.captured(1))) {
        const QString copy = copyForEveryone(match.captured(1), copies);
        if (copy.isEmpty())
            return {};
        leakOptions.replace(match.capturedStart(1), match.capturedLength(1), copy);
        environment.insert(QStringLiteral("LSAN_OPTIONS"), leakOptions);
    }
    const QString program = QCoreApplication::applicationFilePath();
    if (nobodyMay("-x", program))
        return {program, environment};
    const QString copy = copyForEveryone(program, copies);
    return {copy, copy.isEmpty() ? QProcessEnvironment() : environment};
}

} // namespace detail

// File modes do not bind the super-user, and CI runs as root. A test of what a mode forbids calls
// this first: run by root, it runs the same test again in a child as the unprivileged "nobody"
// (with its own private folders), expects it to pass and returns true, and the test returns at
// once; run by anyone else it returns false and the test goes on in this process.
inline bool ranAsUnprivilegedChild()
{
    if (::geteuid() != 0)
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    const QTemporaryDir copies(QStringLiteral("/tmp/vimo-as-nobody-XXXXXX"));
    const detail::ProgramForNobody run = detail::programForNobody(copies);
    EXPECT_FALSE(run.program.isEmpty()) << "nobody cannot reach " << qPrintable(QCoreApplication::applicationFilePath())
                                        << " or its leak suppressions, and no copy could be made under /tmp";
    if (run.program.isEmpty())
        return true;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setProcessEnvironment(run.environment);
    // It starts where nobody may look.
    child.setWorkingDirectory(QStringLiteral("/"));
    child.start(QStringLiteral("runuser"),
        {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), run.program, filter});
    const bool finished = child.waitForFinished(120'000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "as nobody (" << qPrintable(run.program) << "): " << qPrintable(child.errorString()) << "\n"
        << qPrintable(output);
    // A child that skipped for want of a service skips here too (where services are required it fails).
    if (output.contains(QStringLiteral("[  SKIPPED ] 1 test"))) {
        [&output] { GTEST_SKIP() << "as nobody:\n" << qPrintable(output); }();
        return true;
    }
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << "the child ran no test:\n"
                                                                        << qPrintable(output);
    return true;
}

} // namespace vimo::test
