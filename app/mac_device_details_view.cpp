#include "app/mac_device_details_view.h"

#include "app/accessory_type_picker.h"
#include "app/symbol_text_button.h"
#include "app/text_block_label.h"
#include "app/text_line_label.h"
#include "platform/appearance/appearance.h"
#include "platform/text/localized.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/widgets/back_button.h"
#include "ui_kit/widgets/card_layout_item.h"
#include "ui_kit/widgets/kit_scroll_bar.h"
#include "ui_kit/widgets/vimo_battery_indicator_widget.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

namespace vimo {

namespace {

constexpr int kPadding = 24;
constexpr int kSpacing = 16;
constexpr int kNotFoundPadding = 40;
constexpr int kRowLabelWidth = 90;

VimoGlassCard cardOf(qreal cornerRadius, double glowOpacity, VimoCardEdge edge, DynamicColor accent = {})
{
    return {.cornerRadius = cornerRadius,
        .accent = std::move(accent),
        .glowOpacity = glowOpacity,
        .edge = edge,
        .style = std::nullopt};
}

QVBoxLayout* stackIn(QWidget* widget, int padding, int spacing)
{
    auto* stack = new QVBoxLayout(widget);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    return stack;
}

void setAccent(VimoGlassCardFrame& frame, const DynamicColor& accent)
{
    VimoGlassCard card = frame.card();
    if (card.accent == accent)
        return;
    card.accent = accent;
    frame.setCard(card);
}

} // namespace

MacDeviceDetailsView::MacDeviceDetailsView(DeviceListSource& store, UserDefaultsDomains& domains,
    Appearance& appearance, const Clock& clock, QString deviceID, std::function<void()> onClose, QWidget* parent)
    : QScrollArea(parent),
      m_domains(domains),
      m_appearance(appearance),
      m_model(store, domains, clock, std::move(deviceID), std::move(onClose))
{
    useKitScrolling(*this, appearance);

    m_content = new QWidget;
    auto* stack = stackIn(m_content, kPadding, kSpacing);
    stack->addWidget(makeHeader());

    m_notFound = new QWidget;
    auto* notFoundStack = new QVBoxLayout(m_notFound);
    notFoundStack->setContentsMargins(0, kNotFoundPadding, 0, 0);
    auto* notFoundText = new TextLineLabel(textFont(13, QFont::Normal), VimoTheme::foregroundSecondary(), appearance);
    notFoundText->setText(localized(u"Device not found"));
    notFoundText->setCentred(true);
    notFoundStack->addWidget(notFoundText);
    stack->addWidget(m_notFound);

    for (VimoGlassCardFrame* card : {makeBatteryCard(), makeDetailsCard(), makeRemoveCard()})
        stack->addItem(new CardLayoutItem(card, *card));
    stack->addStretch();
    setWidget(m_content);
    // setWidget() turns the fill on; the window's gradient and glows show through.
    m_content->setAutoFillBackground(false);

    connect(m_back, &QAbstractButton::clicked, &m_model, &MacDeviceDetailsModel::close);
    connect(m_remove, &QAbstractButton::clicked, &m_model, &MacDeviceDetailsModel::remove);
    // A window-wide shortcut: the screen itself never holds the focus.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, &m_model, &MacDeviceDetailsModel::close);

    connect(&m_model, &MacDeviceDetailsModel::changed, this, &MacDeviceDetailsView::display);
    connect(&appearance, &Appearance::colorSchemeChanged, m_content, qOverload<>(&QWidget::update));
    display();
}

MacDeviceDetailsView::~MacDeviceDetailsView() = default;

QWidget* MacDeviceDetailsView::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_back = new BackButton(m_appearance);
    row->addWidget(m_back);
    m_title = new TextLineLabel(textFont(22, QFont::Bold), VimoTheme::foreground(), m_appearance);
    row->addWidget(m_title, 1);
    return header;
}

VimoGlassCardFrame* MacDeviceDetailsView::makeBatteryCard()
{
    m_batteryCard = new VimoGlassCardFrame(cardOf(26, 0.12, VimoCardEdge::top), m_domains, m_appearance, m_content);
    auto* stack = stackIn(m_batteryCard, kPadding, 14);
    m_indicator = new VimoBatteryIndicatorWidget(m_appearance);
    stack->addWidget(m_indicator, 0, Qt::AlignHCenter);
    m_state = new TextLineLabel(textFont(15, QFont::DemiBold), {}, m_appearance);
    m_state->setCentred(true);
    stack->addWidget(m_state);
    m_detail = new TextBlockLabel(textFont(13, QFont::Medium), VimoTheme::foregroundSecondary(), m_appearance);
    stack->addWidget(m_detail);
    m_freshness = new TextLineLabel(textFont(12, QFont::Medium), VimoTheme::foregroundTertiary(), m_appearance);
    m_freshness->setCentred(true);
    stack->addWidget(m_freshness);
    return m_batteryCard;
}

VimoGlassCardFrame* MacDeviceDetailsView::makeDetailsCard()
{
    m_detailsCard = new VimoGlassCardFrame(cardOf(22, 0.06, VimoCardEdge::leading), m_domains, m_appearance, m_content);
    auto* stack = stackIn(m_detailsCard, 16, 10);
    auto* heading = new TextLineLabel(textFont(13, QFont::Bold), VimoTheme::foreground(), m_appearance);
    heading->setText(localized(u"Details"));
    stack->addWidget(heading);
    for (Row& row : m_rows) {
        row.line = new QWidget;
        auto* line = new QHBoxLayout(row.line);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        row.label = new TextLineLabel(textFont(12, QFont::DemiBold), VimoTheme::foregroundTertiary(), m_appearance);
        row.label->setFixedWidth(kRowLabelWidth);
        line->addWidget(row.label);
        row.value = new TextLineLabel(textFont(12, QFont::DemiBold), VimoTheme::foregroundSecondary(), m_appearance);
        row.value->setMinimumScale(0.7);
        line->addWidget(row.value, 1);
        stack->addWidget(row.line);
    }
    return m_detailsCard;
}

VimoGlassCardFrame* MacDeviceDetailsView::makeRemoveCard()
{
    m_removeCard = new VimoGlassCardFrame(
        cardOf(18, 0.08, VimoCardEdge::leading, VimoTheme::lowRed()), m_domains, m_appearance, m_content);
    auto* stack = stackIn(m_removeCard, 0, 0);
    m_remove = new SymbolTextButton(QStringLiteral("trash"), localized(u"Remove from Vimo Link"),
        textFont(14, QFont::DemiBold), VimoTheme::lowRed(), 12, m_appearance);
    stack->addWidget(m_remove);
    return m_removeCard;
}

void MacDeviceDetailsView::showPicker(const DeviceSnapshot& device)
{
    if (m_picker) {
        m_picker->model().setDevice(device);
        m_picker->show();
        return;
    }
    m_picker = new AccessoryTypePicker(m_domains, m_appearance, device, m_content);
    auto* stack = static_cast<QVBoxLayout*>(m_content->layout());
    stack->insertItem(stack->indexOf(m_batteryCard) + 1, new CardLayoutItem(m_picker, m_picker->card()));
    m_picker->show();
}

void MacDeviceDetailsView::display()
{
    const std::optional<DeviceDetails>& details = m_model.details();
    m_title->setText(m_model.title());
    m_notFound->setVisible(!details);
    for (QWidget* card : {static_cast<QWidget*>(m_batteryCard), static_cast<QWidget*>(m_detailsCard),
             static_cast<QWidget*>(m_removeCard)})
        card->setVisible(details.has_value());
    if (!details) {
        if (m_picker)
            m_picker->hide();
        return;
    }

    setAccent(*m_batteryCard, details->accent);
    m_indicator->setIndicator(details->indicator);
    m_state->setSymbol(details->stateSymbol, 13, 7);
    m_state->setText(details->statusText);
    m_state->setColor(details->statusStyle.base);
    m_detail->setVisible(details->device.detail.has_value());
    m_detail->setText(details->device.detail.value_or(QString()));
    m_freshness->setSymbol(details->freshnessSymbol, 12, 6);
    m_freshness->setText(details->freshnessText);

    if (details->showsPicker)
        showPicker(details->device);
    else if (m_picker)
        m_picker->hide();

    setAccent(*m_detailsCard, details->accent);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const bool shown = i < details->rows.size();
        m_rows[i].line->setVisible(shown);
        if (shown) {
            m_rows[i].label->setText(details->rows[i].label);
            m_rows[i].value->setText(details->rows[i].value);
        }
    }
}

} // namespace vimo
