#include "platform/host/system_host_info.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace vimo {
namespace {

TEST(SystemHostInfo, ThePrettyNameComesFirstThenTheNetworkName)
{
    const struct {
        const char* machineInfo; // nullptr: no file
        const char* networkName;
        std::optional<QString> name;
    } cases[] = {
        {"ICON_NAME=computer-laptop\nPRETTY_HOSTNAME=\"Ada's Laptop\"\n", "ada-x1", QStringLiteral("Ada's Laptop")},
        {"PRETTY_HOSTNAME='Den \"PC\"'", "den", QStringLiteral("Den \"PC\"")},
        {"PRETTY_HOSTNAME=\"Say \\\"hi\\\" \\\\ there\"", "h", QStringLiteral("Say \"hi\" \\ there")},
        {"PRETTY_HOSTNAME=Plain\\ Name", "h", QStringLiteral("Plain Name")},
        {"PRETTY_HOSTNAME=Stüdio", "h", QStringLiteral("Stüdio")},
        {"PRETTY_HOSTNAME=\"  \"\n", "studio-box", QStringLiteral("studio-box")},
        {"CHASSIS=desktop\n", "studio-box", QStringLiteral("studio-box")},
        {nullptr, "studio-box", QStringLiteral("studio-box")},
        {nullptr, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machineInfo ? c.machineInfo : "(no file)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("machine-info"));
        if (c.machineInfo) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.machineInfo);
        }
        EXPECT_EQ(SystemHostInfo(path, QString::fromUtf8(c.networkName)).localizedName(), c.name);
    }
}

} // namespace
} // namespace vimo
