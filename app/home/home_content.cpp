#include "app/home/home_content.h"

#include "app/home/device_cell.h"
#include "app/home/device_grid.h"
#include "app/home/home_derivations.h"
#include "app/home/home_painting.h"
#include "app/home/launch_at_login_switch.h"
#include "app/home/mac_home_view_model.h"
#include "app/home/painted_button.h"
#include "platform/text/localized.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/widgets/card_layout_item.h"
#include "ui_kit/widgets/keyboard_access.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vimo {
namespace {

constexpr int kHeaderHeight = 36;

// Where Tab (next) or Backtab takes the keyboard from control: the next control of the window's
// Tab chain that takes focus by Tab and shows.
QWidget* nextTabStop(QWidget& control, bool next)
{
    const QWidget* window = control.window();
    const auto step = [next](QWidget* w) { return next ? w->nextInFocusChain() : w->previousInFocusChain(); };
    for (QWidget* w = step(&control); w && w != &control; w = step(w)) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled())
            return w;
    }
    return nullptr;
}

} // namespace

// The title at the leading edge and the sync status line at the trailing edge.
class HomeContent::Header final : public QWidget {
public:
    using QWidget::QWidget;

    void set(const QString& statusText, const QColor& dotColor, ColorScheme scheme)
    {
        if (statusText == m_statusText && dotColor == m_dotColor && scheme == m_scheme)
            return;
        m_statusText = statusText;
        m_dotColor = dotColor;
        m_scheme = scheme;
        update();
    }
    QSize sizeHint() const override { return {int(homeTitleWidth()) + 260, kHeaderHeight}; }
    QSize minimumSizeHint() const override { return {int(homeTitleWidth()) + 40, kHeaderHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF metrics(textFont(26, QFont::Bold));
        const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        const qreal titleWidth = paintHomeTitle(painter, QPointF(0, baseline), m_scheme);
        const QRectF statusBox(titleWidth + 12, 0, width() - titleWidth - 12, height());
        paintSyncStatusLine(painter, statusBox, m_statusText, m_dotColor, m_scheme);
    }

private:
    QString m_statusText;
    QColor m_dotColor;
    ColorScheme m_scheme = ColorScheme::dark;
};

class HomeContent::ThisMacCardView final : public QWidget {
public:
    using QWidget::QWidget;

    void set(std::optional<ThisMacCard> card, ColorScheme scheme)
    {
        std::optional<Face> face;
        if (card)
            face = Face::of(*card, scheme);
        m_card = std::move(card);
        m_scheme = scheme;
        setVisible(m_card.has_value());
        // A heartbeat that only renews the reading's time repaints nothing.
        if (face != m_face) {
            m_face = std::move(face);
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_card)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_card->paint(painter, QRectF(rect()).marginsRemoved(VimoGlassCardFrame::room()), m_scheme);
    }

private:
    // What the card shows of its reading and look.
    struct Face {
        DeviceSnapshot device;
        VimoTheme::StatusStyle status;
        IndicatorStyle indicator = IndicatorStyle::ring;
        CardStyle cardStyle = CardStyle::glass;
        VimoPalette palette = VimoPalette::vimo;
        ColorScheme scheme = ColorScheme::dark;

        static Face of(const ThisMacCard& card, ColorScheme scheme)
        {
            DeviceSnapshot shown = card.device;
            shown.updatedAt = 0; // drawn only through the status colours
            return {shown, VimoTheme::statusStyle(card.device, card.palette, card.now, std::nullopt), card.indicator,
                card.cardStyle, card.palette, scheme};
        }
        bool operator==(const Face&) const = default;
    };

    std::optional<ThisMacCard> m_card;
    std::optional<Face> m_face;
    ColorScheme m_scheme = ColorScheme::dark;
};

class HomeContent::HintLabel final : public QLabel {
public:
    explicit HintLabel(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(textFont(11, QFont::Normal));
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
};

HomeContent::HomeContent(MacHomeViewModel& model, LaunchAtLoginSwitch& launchSwitch, QWidget* parent)
    : QWidget(parent), m_model(model), m_launchSwitch(launchSwitch)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    m_header = new Header(this);
    m_syncButton = new PaintedButton(this);
    m_syncButton->setToolTip(localized(u"Sync Now"));
    m_settingsButton = new PaintedButton(this);
    m_settingsButton->setToolTip(localized(u"Settings"));
    headerRow->addWidget(m_header, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_syncButton);
    buttons->addWidget(m_settingsButton);
    headerRow->addLayout(buttons);
    column->addLayout(headerRow);
    FocusMark::install(*m_syncButton, FocusMark::circle());
    FocusMark::install(*m_settingsButton, FocusMark::circle());
    connect(m_syncButton, &QAbstractButton::clicked, &m_model, &MacHomeViewModel::syncNow);
    connect(m_settingsButton, &QAbstractButton::clicked, &m_model, [this] { m_model.setShowDiagnostics(true); });

    m_topRow = new QHBoxLayout;
    m_topRow->setSpacing(14);
    m_thisMacCard = new ThisMacCardView(this);
    m_thisMacCard->setFixedSize(
        QSize(int(ThisMacCard::kWidth), int(ThisMacCard::kHeight)).grownBy(VimoGlassCardFrame::room()));
    auto* thisMacItem = new CardLayoutItem(m_thisMacCard, VimoGlassCardFrame::room());
    thisMacItem->setAlignment(Qt::AlignTop);
    m_topRow->addItem(thisMacItem);
    m_topRow->addStretch(1);
    column->addLayout(m_topRow);

    auto* section = new QVBoxLayout;
    section->setSpacing(10);
    m_hintRow = new QWidget(this);
    auto* hintLayout = new QHBoxLayout(m_hintRow);
    hintLayout->setContentsMargins(4, 0, 4, 0);
    hintLayout->setSpacing(12);
    m_hint = new HintLabel(m_hintRow);
    m_pill = new PaintedButton(m_hintRow);
    hintLayout->addWidget(m_hint, 1);
    FocusMark::install(*m_pill, FocusMark::capsule());
    hintLayout->addWidget(m_pill, 0, Qt::AlignVCenter);
    connect(m_pill, &QAbstractButton::clicked, &m_model, [this] {
        if (m_model.reordering())
            m_model.endReorder();
        else
            m_model.toggleViewOptions();
    });
    section->addWidget(m_hintRow);
    m_mainGrid = new DeviceGrid(m_model, false, this);
    section->addItem(new CardLayoutItem(m_mainGrid, m_mainGrid->contentsMargins()));
    m_otherHeader = new PaintedButton(this);
    m_otherHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusMark::install(*m_otherHeader, FocusMark::roundedRect(14));
    connect(m_otherHeader, &QAbstractButton::clicked, &m_model, &MacHomeViewModel::toggleOtherAccessories);
    section->addWidget(m_otherHeader);
    m_otherGrid = new DeviceGrid(m_model, true, this);
    section->addItem(new CardLayoutItem(m_otherGrid, m_otherGrid->contentsMargins()));
    column->addLayout(section);

    m_switch = new PaintedButton(this);
    m_switch->setCheckable(true);
    m_switch->setChecked(m_launchSwitch.isOn());
    connect(m_switch, &QAbstractButton::toggled, &m_launchSwitch, &LaunchAtLoginSwitch::setOn);
    connect(&m_launchSwitch, &LaunchAtLoginSwitch::positionChanged, m_switch, [this](bool on) {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(on);
        m_switch->update();
    });
    column->addWidget(m_switch, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The glow room of the cards overlaps their neighbours: those stay on top, for their clicks.
    for (QWidget* cards :
        {static_cast<QWidget*>(m_otherGrid), static_cast<QWidget*>(m_mainGrid), static_cast<QWidget*>(m_thisMacCard)})
        cards->lower();
}

HomeContent::~HomeContent() = default;

QWidget& HomeContent::thisMacCard() const
{
    return *m_thisMacCard;
}

void HomeContent::setRemoteCard(QWidget* card)
{
    card->setParent(this);
    card->lower();
    m_remoteCard = card;
    // The remote card takes the width the top row leaves beside this computer's card, its visible
    // card level with this computer's.
    auto* item = new CardLayoutItem(card, VimoGlassCardFrame::room());
    item->setAlignment(Qt::AlignTop);
    m_topRow->insertItem(1, item);
    m_topRow->setStretch(1, 1);
    if (QLayoutItem* stretch = m_topRow->itemAt(2); stretch && stretch->spacerItem())
        delete m_topRow->takeAt(2);
    orderTabChain();
}

void HomeContent::releasePicturesOutOfView()
{
    m_mainGrid->releasePicturesOutOfView();
    m_otherGrid->releasePicturesOutOfView();
}

void HomeContent::rebuildGrids()
{
    m_mainGrid->rebuildCells();
    m_otherGrid->rebuildCells();
}

std::vector<QWidget*> HomeContent::movingWidgets() const
{
    // Containers before what they hold: a container's new size lays its children out anew. The
    // cards move by device, with the grids.
    return {m_hintRow, m_pill, m_mainGrid, m_otherHeader, m_otherGrid, m_switch};
}

void HomeContent::followShownPart()
{
    m_mainGrid->followShownPart();
    m_otherGrid->followShownPart();
    orderTabChain();
}

void HomeContent::moveEvent(QMoveEvent* event)
{
    // The scroll view scrolls by moving the content.
    QWidget::moveEvent(event);
    followShownPart();
}

bool HomeContent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        followShownPart();
    return QWidget::eventFilter(watched, event);
}

void HomeContent::settleLayout()
{
    // Everything where the layouts put it, now: a transition takes its targets from here.
    for (QLayout* layout : {this->layout(), m_hintRow->layout()})
        layout->invalidate();
    // The scroll view gives grown content its new height only later; until then the layout would
    // squeeze the section into the old height (one row of cards less) and a flight would head
    // for those squeezed places, drawing what follows over the last row.
    if (const int needed = heightForWidth(width()); needed > height())
        resize(width(), needed);
    for (QLayout* layout : {this->layout(), m_hintRow->layout()})
        layout->activate();
}

void HomeContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout has just put every piece in its place; a new width changes the places.
    if (event->size().width() != event->oldSize().width())
        m_transition.stop();
    else
        m_transition.reapply();
}

bool HomeContent::focusNextPrevChild(bool next)
{
    // Into a grid from outside it, the keyboard comes to the cards that show: the first card of
    // the chain may be one out of view that has its cell ready, and the view would jump to it.
    if (QWidget* from = window()->focusWidget(); from && isAncestorOf(from)) {
        const auto* cell = qobject_cast<const DeviceCell*>(nextTabStop(*from, next));
        for (DeviceGrid* grid : {m_mainGrid, m_otherGrid}) {
            if (cell && cell->parentWidget() == grid && from->parentWidget() != grid && grid->focusFromOutside(next))
                return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

bool HomeContent::event(QEvent* event)
{
    // A taller viewport shows more of a content that keeps its size.
    if (event->type() == QEvent::ParentChange) {
        if (m_viewport)
            m_viewport->removeEventFilter(this);
        m_viewport = parentWidget();
        if (m_viewport)
            m_viewport->installEventFilter(this);
    }
    // The layout has just run again on a request of its own and put every piece at its end.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        m_transition.reapply();
    return handled;
}

void HomeContent::setData(const HomeData& shown, const HomeLook& look, const std::optional<Motion>& requested)
{
    std::optional<Motion> motion = requested;
    // A new density regroups the cards smoothly, wherever it was chosen.
    if (!motion && m_hasData && look.layout != m_look.layout)
        motion = Motion::easeInOut(MacHomeViewModel::kInPlaceSeconds);
    const bool othersShown = !shown.otherDevices.empty() && m_model.showMinorDevices();
    if (motion && isVisible()) {
        m_transition.capture(movingWidgets(), {m_mainGrid, m_otherGrid});
        if (!othersShown)
            m_transition.leave(m_otherGrid, this);
    }
    m_hasData = true;
    m_look = look;
    const ColorScheme scheme = look.scheme;
    const VimoPalette palette = look.cards.palette;
    const QColor accent = look.accent();

    m_header->set(
        shown.statusText, statusDotColor(shown.isSyncing, shown.hasProblem, palette).resolved(scheme), scheme);
    const QColor syncColor = syncButtonColor(shown.isSyncing, palette).resolved(scheme);
    m_syncButton->setFace(
        [syncColor](QPainter& p, const QRectF& r) {
            paintRoundIcon(p, r, QStringLiteral("arrow.triangle.2.circlepath"), syncColor);
        },
        QSizeF(32, 32), {syncColor.rgba()});
    m_settingsButton->setFace(
        [accent](QPainter& p, const QRectF& r) { paintRoundIcon(p, r, QStringLiteral("gearshape.fill"), accent); },
        QSizeF(32, 32), {accent.rgba()});

    std::optional<ThisMacCard> card;
    if (shown.thisMac)
        card = ThisMacCard{*shown.thisMac, look.cards.indicator, look.cards.cardStyle, palette, look.now};
    m_thisMacCard->set(card, scheme);

    const bool reordering = m_model.reordering();
    m_hintRow->setVisible(!shown.mainDevices.empty());
    m_hint->setText(devicesHint(reordering));
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, VimoTheme::foregroundTertiary().resolved(scheme));
    m_hint->setPalette(hintPalette);
    const QString pillTitle = reordering ? localized(u"Done") : localized(u"View");
    const QString pillSymbol = reordering ? QStringLiteral("checkmark") : QStringLiteral("square.grid.2x2");
    const qreal pillOpacity = reordering ? 0.14 : 0.13;
    m_pill->setFace([pillTitle, pillSymbol, accent, pillOpacity](
                        QPainter& p, const QRectF& r) { paintPill(p, r, pillTitle, pillSymbol, accent, pillOpacity); },
        pillSize(pillTitle), {pillTitle, pillSymbol, accent.rgba(), pillOpacity});

    m_mainGrid->setDevices(shown.mainDevices, look);
    const bool hasOthers = !shown.otherDevices.empty();
    m_otherHeader->setVisible(hasOthers);
    const qsizetype otherCount = shown.otherDevices.size();
    const bool open = m_model.showMinorDevices();
    m_otherHeader->setFace([otherCount, open, scheme](QPainter& p,
                               const QRectF& r) { paintOtherAccessoriesHeader(p, r, otherCount, open, scheme); },
        QSizeF(200, otherAccessoriesHeaderHeight()), {otherCount, open, int(scheme)});
    m_otherGrid->setVisible(othersShown);
    m_otherGrid->setDevices(othersShown ? shown.otherDevices : DeviceList{}, look);

    const QString label = localized(u"Launch at login (keeps this Mac in sync)");
    m_switch->setFace([this, label, accent, scheme](QPainter& p,
                          const QRectF& r) { paintLaunchSwitch(p, r, label, m_switch->isChecked(), accent, scheme); },
        launchSwitchSize(label), {label, accent.rgba(), int(scheme)});

    settleLayout();
    orderTabChain();
    if (motion && isVisible())
        m_transition.play(*motion);
    else
        m_transition.retarget();
}

void HomeContent::orderTabChain()
{
    // Tab goes as the eye does: the header's buttons, the remote-control card's controls (the
    // card comes from outside, after the rest), the "View" pill, the cards in the order they are
    // shown (cells are made as the list scrolls and are given other devices), the other
    // accessories' header and its cards, the switch.
    QWidget* previous = m_settingsButton;
    const auto follow = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    if (m_remoteCard) {
        for (QWidget* control : m_remoteCard->findChildren<QWidget*>()) {
            if (control->focusPolicy() & Qt::TabFocus)
                follow(control);
        }
    }
    follow(m_pill);
    for (const QPointer<DeviceCell>& cell : m_mainGrid->cells()) {
        if (cell)
            follow(cell);
    }
    follow(m_otherHeader);
    for (const QPointer<DeviceCell>& cell : m_otherGrid->cells()) {
        if (cell)
            follow(cell);
    }
    follow(m_switch);
}

} // namespace vimo
