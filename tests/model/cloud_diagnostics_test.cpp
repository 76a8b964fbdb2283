#include "model/cloud_diagnostics.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(CloudDiagnostics, ShortensLongTextsByUserPerceivedCharacters)
{
    const struct {
        QString text;
        QString shortForm;
    } cases[] = {
        {QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"), QStringLiteral("6F9619...64FF")},
        {QStringLiteral("123456789012"), QStringLiteral("123456789012")},
        {QStringLiteral("1234567890123"), QStringLiteral("123456...0123")},
        {QString(), QString()},
        // Twelve characters, two of them made of several code points, stay whole.
        {QStringLiteral("👍🏽bcdefghij👨‍👩‍👧"), QStringLiteral("👍🏽bcdefghij👨‍👩‍👧")},
        {QStringLiteral("e\u0301bcdefghijklm👍🏽"), QStringLiteral("e\u0301bcdef...klm👍🏽")},
    };
    for (const auto& [text, shortForm] : cases)
        EXPECT_EQ(CloudDiagnostics::shortForm(text), shortForm) << text.toStdString();

    CloudDiagnostics diagnostics = CloudDiagnostics::placeholder(
        QStringLiteral("iCloud.x"), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    diagnostics.userRecordName = QStringLiteral("_0123456789abcdef");
    EXPECT_EQ(diagnostics.shortLocalDeviceID(), QStringLiteral("6F9619...64FF"));
    EXPECT_EQ(diagnostics.shortUserRecordName(), QStringLiteral("_01234...cdef"));
}

TEST(CloudDiagnostics, StartsWithItsPlaceholders)
{
    const CloudDiagnostics placeholder
        = CloudDiagnostics::placeholder(QStringLiteral("iCloud.x"), QStringLiteral("id"));
    EXPECT_EQ(placeholder,
        (CloudDiagnostics{QStringLiteral("unknown"), QStringLiteral("unknown"), QStringLiteral("iCloud.x"),
            QStringLiteral("id"), QStringLiteral("none"), 0, 0, QStringLiteral("none")}));
    CloudDiagnostics other = placeholder;
    other.lastDirectoryCount = 1;
    EXPECT_NE(other, placeholder);
}

} // namespace
} // namespace vimo
