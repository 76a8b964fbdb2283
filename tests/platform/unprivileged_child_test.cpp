#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace vimo {
namespace {

// A root build under root's own home, common in containers: neither the test program nor the leak
// checker's suppressions are where nobody may enter, and the tests that run again as nobody pass.
TEST(UnprivilegedChild, RunsFromABuildFolderNobodyCanEnter)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs a test again as nobody";
    const QTemporaryDir rootHome(QStringLiteral("/tmp/vimo-root-home-XXXXXX")); // mode 0700
    ASSERT_TRUE(rootHome.isValid());
    ASSERT_TRUE(QDir(rootHome.path()).mkpath(QStringLiteral("build")));
    const QString program = rootHome.filePath(QStringLiteral("build/vimo_platform_tests"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    const QString suppressions = rootHome.filePath(QStringLiteral("lsan.supp"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIMO_TEST_SUPPORT_DIR "/lsan.supp"), suppressions));

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=%1:print_suppressions=0").arg(suppressions));
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(rootHome.path());
    run.start(program,
        {QStringLiteral("--gtest_filter=ReadOnlyAppGroup.AnUnreadableFileCannotBeOpened:"
                        "JsonFileDomain.OpensOnlyWhereTheFolderCanBeMadeAndTheFileReadAndMakesNothingToFindOut")});
    ASSERT_TRUE(run.waitForFinished(240'000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << output.toStdString();
}

} // namespace
} // namespace vimo
