#include "app/accessory_type_picker.h"

#include "app/symbol_text_button.h"
#include "app/text_line_label.h"
#include "platform/appearance/appearance.h"
#include "platform/text/localized.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/shapes.h"
#include "ui_kit/symbols.h"
#include "ui_kit/widgets/keyboard_access.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

namespace {

constexpr int kPadding = 16;
constexpr int kSpacing = 12;
constexpr int kGridSpacing = 10;
constexpr int kColumns = 3;
constexpr int kMinimumColumnWidth = 10;
constexpr qreal kTileRadius = 16;
constexpr qreal kTileSymbolSize = 20;
constexpr qreal kTileSymbolFrame = 24;
constexpr qreal kTileSpacing = 6;

QFont tileTitleFont(bool selected)
{
    return textFont(12, selected ? QFont::Bold : QFont::DemiBold);
}

} // namespace

AccessoryTypePicker::AccessoryTypePicker(
    UserDefaultsDomains& domains, Appearance& appearance, DeviceSnapshot device, QWidget* parent)
    : QWidget(parent), m_model(domains, std::move(device))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new VimoGlassCardFrame(
        VimoGlassCard{
            .cornerRadius = 22, .accent = {}, .glowOpacity = 0.06, .edge = VimoCardEdge::top, .style = std::nullopt},
        domains, appearance);
    outer->addWidget(m_card);

    auto* stack = new QVBoxLayout(m_card);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(kSpacing);

    auto* title = new TextLineLabel(textFont(13, QFont::Bold), VimoTheme::foreground(), appearance);
    title->setText(localized(u"What is this device?"));
    title->setCentred(true);
    stack->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(kGridSpacing);
    grid->setVerticalSpacing(kGridSpacing);
    for (const AccessoryType type : allCases<AccessoryType>()) {
        const int index = int(type);
        auto* tile = new AccessoryTypeTileButton(appearance);
        connect(tile, &QAbstractButton::clicked, this, [this, type] { m_model.choose(type); });
        grid->addWidget(tile, index / kColumns, index % kColumns);
        m_tiles[std::size_t(index)] = tile;
    }
    for (int column = 0; column < kColumns; ++column) {
        grid->setColumnStretch(column, 1);
        grid->setColumnMinimumWidth(column, kMinimumColumnWidth);
    }
    stack->addLayout(grid);

    m_automatic = new SymbolTextButton(QStringLiteral("wand.and.stars"), localized(u"Detect automatically"),
        textFont(12, QFont::DemiBold), VimoTheme::foregroundTertiary(), 0, appearance);
    connect(m_automatic, &QAbstractButton::clicked, this, [this] { m_model.chooseAutomatic(); });
    stack->addWidget(m_automatic, 0, Qt::AlignHCenter);

    connect(&m_model, &AccessoryTypePickerModel::changed, this, [this] { display(m_model.state()); });
    display(m_model.state());
}

AccessoryTypePicker::~AccessoryTypePicker() = default;

void AccessoryTypePicker::display(const AccessoryTypePickerState& state)
{
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setTile(state.tiles[i]);
    m_automatic->setEnabled(state.hasChoice);
    m_automatic->setColor(state.automaticColor);
    VimoGlassCard card = m_card->card();
    card.accent = state.cardAccent;
    m_card->setCard(card);
}

AccessoryTypeTileButton::AccessoryTypeTileButton(Appearance& appearance, QWidget* parent)
    : QAbstractButton(parent), m_appearance(appearance)
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusMark::install(*this, FocusMark::roundedRect(16));
}

void AccessoryTypeTileButton::setTile(AccessoryTypeTile tile)
{
    if (tile == m_tile)
        return;
    m_tile = std::move(tile);
    setText(m_tile.title);
    setChecked(m_tile.selected);
    update();
}

QSize AccessoryTypeTileButton::sizeHint() const
{
    return {80, kHeight};
}

QSize AccessoryTypeTileButton::minimumSizeHint() const
{
    return {kMinimumColumnWidth, kHeight};
}

void AccessoryTypeTileButton::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = m_appearance.colorScheme();
    const QRectF box(rect());
    const DynamicColor& base = m_tile.colors.base;
    const DynamicColor& strong = VimoTheme::foregroundStrong();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(box, kTileRadius),
        (m_tile.selected ? base.withOpacity(0.16) : strong.withOpacity(0.05)).resolved(scheme));
    if (m_tile.selected)
        strokeInside(painter, box, kTileRadius, 1.5, base.resolved(scheme));
    else
        strokeInside(painter, box, kTileRadius, 1, strong.withOpacity(0.08).resolved(scheme));

    const QFont titleFont = tileTitleFont(m_tile.selected);
    const qreal titleHeight = lineHeight(titleFont);
    const qreal top = box.center().y() - (kTileSymbolFrame + kTileSpacing + titleHeight) / 2;
    const QRectF symbolBox(box.center().x() - kTileSymbolFrame / 2, top, kTileSymbolFrame, kTileSymbolFrame);
    drawSymbol(painter, symbolBox, m_tile.symbol, kTileSymbolSize,
        VimoTheme::gradient(m_tile.colors, scheme, symbolBox.topLeft(), symbolBox.bottomRight()));
    drawFittedLine(painter, QRectF(box.left(), symbolBox.bottom() + kTileSpacing, box.width(), titleHeight),
        m_tile.title, titleFont, VimoTheme::foreground().resolved(scheme), 0.75);
}

} // namespace vimo
