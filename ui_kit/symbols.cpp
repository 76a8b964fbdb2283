#include "ui_kit/symbols.h"

#include "ui_kit/kit_fonts.h"

#include <QPainter>

#include <algorithm>

namespace vimo {
namespace {

constexpr SymbolGlyph kGlyphs[] = {
    // devices and accessory kinds
    {u"iphone", u"phone_iphone"},
    {u"ipad", u"tablet_mac"},
    {u"macbook", u"laptop_mac"},
    {u"applewatch", u"watch"},
    {u"airpods", u"earbuds"},
    {u"airpodspro", u"earbuds"},
    {u"airpods.max", u"headphones"},
    {u"headphones", u"headphones"},
    {u"hifispeaker.fill", u"speaker"},
    {u"car.fill", u"directions_car"},
    {u"keyboard.fill", u"keyboard"},
    {u"computermouse.fill", u"mouse"},
    {u"gamecontroller.fill", u"sports_esports"},
    {u"figure.walk.circle.fill", u"directions_walk"},
    {u"appletvremote.gen4.fill", u"settings_remote"},
    {u"dot.radiowaves.left.and.right", u"sensors"},
    {u"questionmark.circle", u"help_outline"},
    // battery states and freshness
    {u"bolt.fill", u"bolt"},
    {u"battery.50", u"battery_3_bar"},
    {u"battery.100", u"battery_full"},
    {u"checkmark.circle.fill", u"check_circle"},
    {u"clock.fill", u"schedule"},
    {u"moon.zzz.fill", u"bedtime"},
    // controls
    {u"checkmark", u"check"},
    {u"chevron.left", u"chevron_left"},
    {u"chevron.down", u"expand_more"},
    {u"chevron.up", u"expand_less"},
    {u"arrow.triangle.2.circlepath", u"sync"},
    {u"arrow.down.circle.fill", u"arrow_circle_down"},
    {u"gearshape.fill", u"settings"},
    {u"square.grid.2x2", u"grid_view"},
    {u"hand.draw", u"pan_tool"},
    {u"trash", u"delete"},
    {u"wand.and.stars", u"auto_fix_high"},
    {u"plus", u"add"},
    {u"xmark", u"close"},
    {u"doc.on.doc", u"content_copy"},
    {u"globe", u"language"},
    {u"envelope.fill", u"email"},
    {u"lifepreserver.fill", u"support"},
    {u"lightbulb.fill", u"lightbulb"},
    {u"icloud.fill", u"cloud"},
    {u"lock.shield", u"security"},
    {u"iphone.and.arrow.forward", u"send_to_mobile"},
    // levels of the on-screen display
    {u"speaker.slash.fill", u"volume_off"},
    // The font has a speaker with one and with two waves; the on-screen display draws its own.
    {u"speaker.wave.1.fill", u"volume_down"},
    {u"speaker.wave.2.fill", u"volume_up"},
    {u"speaker.wave.3.fill", u"volume_up"},
    {u"sun.min.fill", u"brightness_low"},
    {u"sun.max.fill", u"brightness_high"},
    // The keyboard light has a keyboard of its own, so it never reads as the display's sun.
    {u"light.min", u"keyboard_alt"},
    {u"light.max", u"keyboard"},
};

} // namespace

std::span<const SymbolGlyph> symbolGlyphs()
{
    return kGlyphs;
}

QStringView symbolLigature(QStringView symbolName)
{
    const auto* found = std::find_if(std::begin(kGlyphs), std::end(kGlyphs),
        [symbolName](const SymbolGlyph& glyph) { return glyph.name == symbolName; });
    return found == std::end(kGlyphs) ? kFallbackLigature : found->ligature;
}

void drawSymbol(QPainter& painter, const QRectF& box, QStringView symbolName, qreal pixelSize, const QBrush& brush)
{
    if (!symbolFontAvailable() || !(pixelSize > 0))
        return;
    painter.save();
    painter.setFont(symbolFont(pixelSize));
    painter.setPen(QPen(brush, 0));
    painter.drawText(box, Qt::AlignCenter, symbolLigature(symbolName).toString());
    painter.restore();
}

} // namespace vimo
