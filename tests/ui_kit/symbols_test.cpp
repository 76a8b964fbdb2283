#include "model/device_texts.h"
#include "tests/support/device_builder.h"
#include "tests/ui_kit/pixels.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/symbols.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

namespace vimo {
namespace {

bool inTable(QStringView name)
{
    const auto glyphs = symbolGlyphs();
    return std::any_of(glyphs.begin(), glyphs.end(), [name](const SymbolGlyph& glyph) { return glyph.name == name; });
}

TEST(Symbols, EverySymbolTheModelNamesHasItsOwnGlyph)
{
    const QString names[] = {QStringLiteral("AirPods Max"), QStringLiteral("AirPods Pro"), QStringLiteral("AirPods"),
                             QStringLiteral("My Car"), QStringLiteral("JBL Flip"), QStringLiteral("Studio Buds")};
    QList<std::optional<AccessoryType>> choices{std::nullopt};
    for (const AccessoryType choice : allCases<AccessoryType>())
        choices << choice;
    QStringList missing;
    for (const DeviceType type : allCases<DeviceType>()) {
        for (const QString& name : names) {
            for (const std::optional<AccessoryType>& choice : choices) {
                const QString symbol = symbolName(test::device(QStringLiteral("d"), 0, 50, type, name), choice);
                if (!inTable(symbol))
                    missing << symbol;
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", ").toStdString();
}

// A ligature the font does not have would come out as a row of letters.
TEST(Symbols, EveryGlyphIsOneLigatureOfTheSymbolFont)
{
    ASSERT_TRUE(symbolFontAvailable()) << "Material Icons is not installed";
    QStringList ligatures;
    for (const SymbolGlyph& glyph : symbolGlyphs())
        ligatures << glyph.ligature.toString();
    ligatures << kFallbackLigature.toString();
    for (const QString& ligature : ligatures) {
        QTextLayout layout(ligature, symbolFont(24));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype count = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            count += run.glyphIndexes().size();
        EXPECT_EQ(count, 1) << ligature.toStdString();
    }
}

TEST(Symbols, AnUnknownNameDrawsTheFallbackGlyph)
{
    EXPECT_EQ(symbolLigature(u"no.such.symbol"), kFallbackLigature);
    EXPECT_EQ(symbolLigature(u""), kFallbackLigature);
    EXPECT_EQ(symbolLigature(u"bolt.fill"), u"bolt");

    const auto draw = [](QStringView name) {
        return test::paintedImage(QSize(40, 40), [name](QPainter& painter) {
            drawSymbol(painter, QRectF(0, 0, 40, 40), name, 32, QColor(Qt::red));
        });
    };
    const QImage unknown = draw(u"no.such.symbol");
    EXPECT_EQ(unknown, draw(u"questionmark.circle")) << "the fallback is the question mark";
    EXPECT_NE(unknown, draw(u"bolt.fill"));
    // The glyph is drawn in the brush, not spelled out.
    EXPECT_NE(unknown, test::paintedImage(QSize(40, 40), [](QPainter&) {}));
}

} // namespace
} // namespace vimo
