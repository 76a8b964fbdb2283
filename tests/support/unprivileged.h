#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vimo::test {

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
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child's own private folders go where nobody may write.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                                               QCoreApplication::applicationFilePath(), filter});
    const bool finished = child.waitForFinished(120'000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "as nobody: " << qPrintable(child.errorString()) << "\n" << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << "the child ran no test:\n"
                                                                        << qPrintable(output);
    return true;
}

} // namespace vimo::test
