#include "platform/defaults/json_file_user_defaults.h"
#include "platform/defaults/read_only_app_group.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vimo {
namespace {

class ReadOnlyAppGroup : public ::testing::Test {
protected:
    QString folder() const { return root.filePath(QStringLiteral("group")); }
    QString file() const { return QDir(folder()).filePath(QStringLiteral("preferences.json")); }

    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    QStringList listing() const
    {
        return QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir root;
};

TEST_F(ReadOnlyAppGroup, ReadsWhatTheApplicationWroteAndRefusesEveryChange)
{
    JsonFileUserDefaults writer(folder());
    ASSERT_TRUE(writer.setValue(QStringLiteral("vimo_palette"), QStringLiteral("ocean")));
    ASSERT_TRUE(writer.setValue(QStringLiteral("vimo_link_widget_devices"), QByteArray("[]")));

    ReadOnlyAppGroupDomains domains(folder());
    UserDefaults* shared = domains.appGroup();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->string(QStringLiteral("vimo_palette")), u"ocean");
    EXPECT_EQ(shared->data(QStringLiteral("vimo_link_widget_devices")), QByteArray("[]"));

    const QStringList before = listing();
    EXPECT_FALSE(shared->setValue(QStringLiteral("vimo_palette"), QStringLiteral("neon")));
    EXPECT_FALSE(shared->removeValue(QStringLiteral("vimo_palette")));
    EXPECT_FALSE(domains.standard().setValue(QStringLiteral("vimo_palette"), QStringLiteral("neon")));
    EXPECT_FALSE(domains.standard().string(QStringLiteral("vimo_palette")));
    EXPECT_EQ(listing(), before);

    ASSERT_TRUE(writer.setValue(QStringLiteral("vimo_palette"), QStringLiteral("neon")));
    EXPECT_EQ(domains.appGroup(), shared) << "the same domain, read afresh";
    EXPECT_EQ(shared->string(QStringLiteral("vimo_palette")), u"neon");
}

TEST_F(ReadOnlyAppGroup, AMissingFolderOrFileIsAnEmptyDomainAndNothingIsMade)
{
    ReadOnlyAppGroupDomains domains(folder());
    UserDefaults* shared = domains.appGroup();
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->value(QStringLiteral("vimo_palette")));
    EXPECT_FALSE(QFileInfo::exists(folder()));

    QDir().mkpath(folder());
    EXPECT_NE(domains.appGroup(), nullptr);
    EXPECT_TRUE(listing().isEmpty());
}

TEST_F(ReadOnlyAppGroup, ACorruptFileCannotBeOpenedAndStaysInPlace)
{
    for (const QByteArray& bytes : {QByteArray("{not json"), QByteArray("[1, 2]"), QByteArray(R"("text")")}) {
        writeFile(bytes);
        ReadOnlyAppGroupDomains domains(folder());
        EXPECT_EQ(domains.appGroup(), nullptr) << bytes.constData();
        EXPECT_EQ(listing(), QStringList{"preferences.json"});
        QFile in(file());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), bytes);
    }
}

TEST_F(ReadOnlyAppGroup, EntriesItCannotTakeAreLeftOutAndTheRestRead)
{
    writeFile(R"({"a": {"string": 4}, "b": {"data": "@@"}, "vimo_palette": {"string": "ocean"}})");
    ReadOnlyAppGroupDomains domains(folder());
    UserDefaults* shared = domains.appGroup();
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->value(QStringLiteral("a")));
    EXPECT_FALSE(shared->value(QStringLiteral("b")));
    EXPECT_EQ(shared->string(QStringLiteral("vimo_palette")), u"ocean");
}

TEST_F(ReadOnlyAppGroup, AFolderThatIsAPlainFileOrAFileThatIsAFolderCannotBeOpened)
{
    QFile plain(folder());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(ReadOnlyAppGroupDomains(folder()).appGroup(), nullptr);

    QFile::remove(folder());
    QDir().mkpath(file());
    EXPECT_EQ(ReadOnlyAppGroupDomains(folder()).appGroup(), nullptr);
}

TEST_F(ReadOnlyAppGroup, AnUnreadableFileCannotBeOpened)
{
    if (test::ranAsUnprivilegedChild())
        return;
    writeFile(R"({"vimo_palette": {"string": "ocean"}})");
    QFile::setPermissions(file(), QFileDevice::WriteOwner);
    EXPECT_EQ(ReadOnlyAppGroupDomains(folder()).appGroup(), nullptr);
}

} // namespace
} // namespace vimo
