#include "model/device_texts.h"
#include "tests/support/device_builder.h"
#include "tests/support/painted_pixels.h"
#include "tests/support/required_service.h"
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
    VIMO_REQUIRE_SERVICE(symbolFontAvailable(), "the Material Icons font");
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
        return test::paintedImage(QSize(40, 40),
            [name](QPainter& painter) { drawSymbol(painter, QRectF(0, 0, 40, 40), name, 32, QColor(Qt::red)); });
    };
    const QImage unknown = draw(u"no.such.symbol");
    EXPECT_EQ(unknown, draw(u"questionmark.circle")) << "the fallback is the question mark";
    EXPECT_NE(unknown, draw(u"bolt.fill"));
    // The glyph is drawn in the brush, not spelled out.
    EXPECT_NE(unknown, test::paintedImage(QSize(40, 40), [](QPainter&) {}));
}

// Share of the inked pixels of either image that both ink: 1 for the same glyph, near 0 for unlike ones.
double inkOverlap(const QImage& a, const QImage& b)
{
    int both = 0;
    int either = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = qAlpha(a.pixel(x, y)) > 127;
            const bool inB = qAlpha(b.pixel(x, y)) > 127;
            both += inA && inB;
            either += inA || inB;
        }
    }
    return either == 0 ? 1.0 : double(both) / either;
}

// The on-screen display shows the display's brightness and the keyboard light side by side.
TEST(Symbols, TheKeyboardLightLooksLikeAKeyboardNotLikeTheDisplaysSun)
{
    VIMO_REQUIRE_SERVICE(symbolFontAvailable(), "the Material Icons font");
    const auto draw = [](QStringView name) {
        return test::paintedImage(QSize(48, 48),
            [name](QPainter& painter) { drawSymbol(painter, QRectF(0, 0, 48, 48), name, 40, QColor(Qt::black)); });
    };
    const QImage keyboard = draw(u"keyboard.fill");
    for (const QStringView light : {u"light.min", u"light.max"}) {
        const QImage lightImage = draw(light);
        const double likeKeyboard = inkOverlap(lightImage, keyboard);
        for (const QStringView sun : {u"sun.min.fill", u"sun.max.fill"}) {
            SCOPED_TRACE(light.toString().toStdString() + " / " + sun.toString().toStdString());
            EXPECT_LT(inkOverlap(lightImage, draw(sun)), likeKeyboard);
        }
    }
    EXPECT_NE(draw(u"light.min"), draw(u"light.max")) << "off and on must be told apart";
}

} // namespace
} // namespace vimo
