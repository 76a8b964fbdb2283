#include "platform/core/error.h"
#include "platform/login_item/xdg_autostart_login_item.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vimo {
namespace {

QString readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(DesktopEntryQuoting, ExecArgumentsFollowTheDesktopEntryRules)
{
    struct Case {
        const char16_t* path;
        const char16_t* exec;
    };
    const Case cases[] = {
        {u"/usr/bin/VimoLinkMac", u"\"/usr/bin/VimoLinkMac\""},
        {u"/opt/Vimo Link/VimoLinkMac", u"\"/opt/Vimo Link/VimoLinkMac\""},
        {u"/opt/a\"b", u"\"/opt/a\\\\\"b\""},
        {u"/opt/$HOME/`x`", u"\"/opt/\\\\$HOME/\\\\`x\\\\`\""},
        {u"/opt/back\\slash", u"\"/opt/back\\\\\\\\slash\""},
        {u"/opt/100%/app", u"\"/opt/100%%/app\""},
        {u"/opt/tab\there", u"\"/opt/tab\\there\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopExecArgument(QString::fromUtf16(c.path)), QString::fromUtf16(c.exec))
            << QString::fromUtf16(c.path).toStdString();
}

class XdgAutostartLoginItemTest : public ::testing::Test {
protected:
    QTemporaryDir config;
    QString folder = config.filePath(QStringLiteral("autostart"));
    XdgAutostartLoginItem item{
        folder, QStringLiteral("app.vimolink.mac"), QStringLiteral("/opt/Vimo Link/VimoLinkMac")};
};

TEST_F(XdgAutostartLoginItemTest, RegisterWritesAnEntryThatReadsAsEnabledAndUnregisterRemovesIt)
{
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    item.registerApp();
    EXPECT_EQ(item.entryPath(), folder + QStringLiteral("/app.vimolink.mac.desktop"));
    const QString entry = readAll(item.entryPath());
    EXPECT_TRUE(entry.startsWith(u"[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains(u"\nExec=\"/opt/Vimo Link/VimoLinkMac\"\n"));
    EXPECT_TRUE(entry.contains(u"\nTryExec=/opt/Vimo Link/VimoLinkMac\n"));
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    item.unregisterApp();
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    item.unregisterApp(); // nothing to remove is no failure
}

TEST_F(XdgAutostartLoginItemTest, AnEntrySwitchedOffByTheDesktopIsNotEnabled)
{
    struct Case {
        const char* body;
        LoginItemStatus expected;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=x\n", LoginItemStatus::enabled},
        {"[Desktop Entry]\nHidden=true\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nHidden = True\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nHidden=false\n", LoginItemStatus::enabled},
        {"[Desktop Action other]\nHidden=true\n[Desktop Entry]\nExec=x\n", LoginItemStatus::enabled},
    };
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases) {
        writeFile(item.entryPath(), c.body);
        EXPECT_EQ(item.status(), c.expected) << c.body;
    }
}

TEST_F(XdgAutostartLoginItemTest, RegisterFailsWithoutWritingWhenThePathOrFolderIsUnusable)
{
    for (const char* path : {"/opt/a\nTerminal=x", "/opt/a\rb", "/opt/100%/VimoLinkMac", "/opt/%f"}) {
        XdgAutostartLoginItem broken(folder, QStringLiteral("app.vimolink.mac"), QString::fromUtf8(path));
        try {
            broken.registerApp();
            ADD_FAILURE() << "registered " << path;
        } catch (const Error& error) {
            EXPECT_EQ(error.description(), QStringLiteral("The program path cannot be written into a login item."));
        }
        EXPECT_FALSE(QFile::exists(broken.entryPath())) << path;
    }

    XdgAutostartLoginItem relative(folder, QStringLiteral("app.vimolink.mac"), QStringLiteral("VimoLinkMac"));
    EXPECT_THROW(relative.registerApp(), Error);

    // The autostart "folder" is a plain file: nothing can be made under it (binds root too).
    writeFile(config.filePath(QStringLiteral("blocked")), "x");
    XdgAutostartLoginItem blocked(config.filePath(QStringLiteral("blocked")), QStringLiteral("app.vimolink.mac"),
        QStringLiteral("/usr/bin/VimoLinkMac"));
    EXPECT_THROW(blocked.registerApp(), Error);
    EXPECT_EQ(blocked.status(), LoginItemStatus::notRegistered);
}

} // namespace
} // namespace vimo
