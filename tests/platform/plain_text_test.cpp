#include "platform/text/plain_text.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(PlainText, DisplayLineFlattensBreaksAndDropsHiddenControls)
{
    struct Case {
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Kitchen\nSpeaker"), QStringLiteral("Kitchen Speaker")},
        {QStringLiteral("a\tb\r\nc"), QStringLiteral("a b  c")},
        {QStringLiteral("<b>AirPods</b>"), QStringLiteral("<b>AirPods</b>")},
        {QString::fromUtf8("\u202Eevil\u2066x\u2069"), QStringLiteral("evilx")},
        {QString::fromUtf8("bell\x07"
                           "null")
                + QChar(0) + u'!',
            QStringLiteral("bellnull!")},
        {QString::fromUtf8("caf\u00e9 \U0001F600"), QString::fromUtf8("caf\u00e9 \U0001F600")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayLine(c.input), c.expected) << c.input.toStdString();
}

TEST(PlainText, CapsCountCodePointsAndNeverSplitAPair)
{
    EXPECT_EQ(displayLine(QString(10'000, u'x')).size(), 512);
    const QString emoji = QString::fromUtf8("\U0001F600\U0001F600\U0001F600");
    EXPECT_EQ(displayLine(emoji, 2), QString::fromUtf8("\U0001F600\U0001F600"));
    EXPECT_EQ(cleanedName(QStringLiteral("ab") + emoji, 3), QString::fromUtf8("ab\U0001F600"));
    // A lone surrogate is shown as a replacement character, never passed on half-formed.
    EXPECT_EQ(displayLine(QString(QChar(0xD800)) + u'a'), QString(QChar(QChar::ReplacementCharacter)) + u'a');
}

TEST(PlainText, CleanedNameKeepsNoLineBreaks)
{
    EXPECT_EQ(cleanedName(QStringLiteral("Anna's\nphone\u202E"), 64), QStringLiteral("Anna'sphone"));
}

} // namespace
} // namespace vimo
