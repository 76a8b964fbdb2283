// The file database says what kind of failure it met, for the sentence a person is shown; the
// description keeps the database's own words.
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace vimo {
namespace {

CloudFailure failureOfAFetch(const QString& path)
{
    SqliteCloudDatabase database(path);
    try {
        test::runTask(database.fetchRecord(QStringLiteral("main")));
    } catch (const CloudError& error) {
        return error.failure();
    }
    ADD_FAILURE() << "the fetch did not fail";
    return CloudFailure::unspecified;
}

TEST(CloudFailureKinds, TheFileDatabaseNamesWhatWentWrong)
{
    const QTemporaryDir folder;
    const QString damaged = folder.filePath(QStringLiteral("damaged.sqlite"));
    QFile garbage(damaged);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8'192, 'x'));
    garbage.close();
    // A file where the database's folder should be: the folder cannot be made, the file not found.
    const QString blocker = folder.filePath(QStringLiteral("blocker"));
    QFile plain(blocker);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    EXPECT_EQ(failureOfAFetch(damaged), CloudFailure::damaged);
    EXPECT_EQ(failureOfAFetch(blocker + QStringLiteral("/cloud.sqlite")), CloudFailure::notFound);
    // A record that is not there is no failure of the database.
    EXPECT_EQ(failureOfAFetch(folder.filePath(QStringLiteral("fine.sqlite"))), CloudFailure::unspecified);
}

} // namespace
} // namespace vimo
