#include "settings/mac_diagnostics_view.h"

#include "model/device_store_status.h"
#include "model/look_keys.h"
#include "platform/appearance/appearance.h"
#include "platform/clock/clock.h"
#include "platform/defaults/user_defaults.h"
#include "platform/host/host_info.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/text/localized.h"
#include "platform/text/plain_text.h"
#include "platform/timer/timers.h"
#include "platform/web/web_pages.h"
#include "remote/remote_control_state.h"
#include "remote/widgets/lamp_dot_widget.h"
#include "settings/diagnostics_looks.h"
#include "settings/diagnostics_parts.h"
#include "settings/gradient_button.h"
#include "settings/mac_view_options.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/symbols.h"
#include "ui_kit/tints.h"
#include "ui_kit/widgets/back_button.h"
#include "ui_kit/widgets/card_layout_item.h"
#include "ui_kit/widgets/kit_scroll_bar.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>

#include <cmath>

namespace vimo {
namespace {

constexpr double kSpinFrameSeconds = 1.0 / 60;
constexpr int kPagePadding = 24;
constexpr int kCardSpacing = 14;
constexpr int kCardPadding = 16;

// The four cards of the page, top to bottom: the spacing of their stacks and their glows.
constexpr MacDiagnosticsView::SectionCard kHomeScreenCard{.spacing = 12, .glowOpacity = 0.08};
constexpr MacDiagnosticsView::SectionCard kVersionCard{.spacing = 12, .glowOpacity = 0.08};
constexpr MacDiagnosticsView::SectionCard kLampsCard{.spacing = 12, .glowOpacity = 0.08};
constexpr MacDiagnosticsView::SectionCard kCloudCard{.spacing = 8, .glowOpacity = 0.06};

// Padding above and below the labels of the update button and of the help pills.
constexpr qreal kUpdateButtonPadding = 10;
constexpr qreal kHelpPillPadding = 8;
// Between the symbol, the title and the trailing part of the two sections' headers.
constexpr int kLampsHeaderSpacing = 10;
constexpr int kCloudHeaderSpacing = 6;

// Room for the glow of the lamp dots inside a widget that holds them: the widget keeps it as its
// contents margins and is laid out without it.
constexpr QMargins kDotsRoom(10, 10, 10, 10);
// Room around a section header for the keyboard's ring, kept as the room of the dots is: the ring
// goes round the title instead of across its letters, and the card's rows stay where they are.
constexpr QMargins kHeaderRingRoom = kDotsRoom;

// A lamp dot laid out by the dot itself: its glow spills over its neighbours. The dot must be a
// child of the layout's widget already.
QLayoutItem* dotItem(LampDotWidget* dot, Qt::Alignment alignment)
{
    auto* item = new CardLayoutItem(dot, dot->room());
    item->setAlignment(alignment);
    return item;
}

} // namespace

MacDiagnosticsView::MacDiagnosticsView(
    Sources sources, std::function<void()> onClose, std::function<void()> onReorder, QWidget* parent)
    : QWidget(parent),
      m_sources(std::move(sources)),
      m_updates(std::make_unique<MacUpdateChecker>(m_sources.updates)),
      m_model({m_sources.store, m_sources.remote, m_sources.domains, m_sources.host, *m_updates})
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    useKitScrolling(*scroll, m_sources.appearance);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    // setWidget() turns the fill on; the window's gradient and glows show through.
    content->setAutoFillBackground(false);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    page->setSpacing(kCardSpacing);

    buildHeader(*page, std::move(onClose));

    QVBoxLayout& home = addCard(*content, *page, kHomeScreenCard);
    home.addLayout(sectionTitle("square.grid.2x2", localized(u"Home screen view"), m_sources.appearance));
    home.addWidget(new MacViewOptions(m_sources.domains, m_sources.appearance, std::move(onReorder)));

    buildVersionCard(addCard(*content, *page, kVersionCard));
    buildLampsCard(addCard(*content, *page, kLampsCard));
    buildCloudCard(addCard(*content, *page, kCloudCard));
    page->addStretch(1);
    // The cards' glow room overlaps their neighbours: the cards lie under everything else.
    for (auto it = m_cards.rbegin(); it != m_cards.rend(); ++it)
        (*it)->lower();

    connect(m_updates.get(), &MacUpdateChecker::stateChanged, this, &MacDiagnosticsView::refreshUpdateButton);
    connect(&m_sources.store, &DeviceStoreStatus::diagnosticsChanged, this, &MacDiagnosticsView::refreshCloud);
    connect(&m_sources.store, &DeviceStoreStatus::audioDebugChanged, this, &MacDiagnosticsView::refreshCloud);
    connect(&m_sources.remote, &RemoteControlState::lastEventChanged, this, &MacDiagnosticsView::refreshCloud);
    // The lamps follow the server and the store as they publish; the timer is for the input
    // trust alone, which the system announces nowhere.
    for (const auto changed : {&RemoteControlState::isListeningChanged, &RemoteControlState::connectedDeviceIDsChanged,
             &RemoteControlState::pairedDevicesChanged})
        connect(&m_sources.remote, changed, this, &MacDiagnosticsView::refreshLamps);
    for (const auto changed : {&DeviceStoreStatus::statusTextChanged, &DeviceStoreStatus::isSyncingChanged})
        connect(&m_sources.store, changed, this, &MacDiagnosticsView::refreshLamps);
    connect(&m_sources.domains.standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(kPaletteKey))
            restyle();
    });
    connect(&m_sources.appearance, &Appearance::colorSchemeChanged, this, &MacDiagnosticsView::restyle);
    restyle();
    refreshLamps();
    refreshCloud();
}

MacDiagnosticsView::~MacDiagnosticsView() = default;

void MacDiagnosticsView::buildHeader(QVBoxLayout& page, std::function<void()> onClose)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* back = new BackButton(m_sources.appearance);
    m_backButton = back;
    const auto close = [onClose] {
        if (onClose)
            onClose();
    };
    connect(back, &QAbstractButton::clicked, this, close);
    // One shortcut only: two equal ones would both stay silent. Window-wide: in the home window
    // nothing holds the keyboard focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, close);
    row->addWidget(back);
    row->addWidget(new TintedLabel(
        localized(u"Diagnostics"), textFont(24, QFont::Bold), VimoTheme::foreground(), m_sources.appearance));
    row->addStretch(1);
    page.addLayout(row);
}

QVBoxLayout& MacDiagnosticsView::addCard(QWidget& content, QVBoxLayout& page, SectionCard section)
{
    auto* card = new VimoGlassCardFrame(VimoGlassCard{.cornerRadius = 20,
                                            .accent = {},
                                            .glowOpacity = section.glowOpacity,
                                            .edge = VimoCardEdge::top,
                                            .style = std::nullopt},
        m_sources.domains, m_sources.appearance, &content);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding); // inside the shadow room
    layout->setSpacing(section.spacing);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Padding and spacing are measured between the cards themselves, not their shadow room.
    page.addItem(new CardLayoutItem(card, *card));
    m_cards.append(card);
    return *layout;
}

void MacDiagnosticsView::buildVersionCard(QVBoxLayout& layout)
{
    Appearance& appearance = m_sources.appearance;
    layout.addLayout(sectionTitle("lifepreserver.fill", localized(u"Version & help"), appearance));
    auto* version = new QVBoxLayout;
    version->setSpacing(10);
    version->addWidget(
        new TintedLabel(localized(u"Version %@ · build %lld", {m_updates->currentVersion(), m_updates->currentBuild()}),
            textFont(13, QFont::DemiBold), VimoTheme::foreground(), appearance));
    m_updateButton = new GradientButton(QString(), QString(), Qt::AlignHCenter, kUpdateButtonPadding, appearance);
    connect(m_updateButton, &QAbstractButton::clicked, this, [this] {
        const UpdateButtonLook look = m_model.updateButton();
        if (look.action == UpdateAction::check)
            startUpdateCheck();
        else if (look.action == UpdateAction::openDownloadPage)
            openDownloadPage();
    });
    version->addWidget(m_updateButton);
    m_failureNote = new TintedLabel(localized(u"Couldn’t check. Check your internet connection."),
        textFont(11.5, QFont::Medium), VimoTheme::orange(), appearance);
    version->addWidget(m_failureNote);
    layout.addLayout(version);
    layout.addWidget(new Divider(appearance));
    layout.addWidget(
        new TintedLabel(localized(u"Help"), textFont(12, QFont::Bold), VimoTheme::foregroundSecondary(), appearance));

    m_helpPills = new QWidget;
    m_helpLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_helpPills);
    m_helpLayout->setContentsMargins(0, 0, 0, 0);
    m_helpLayout->setSpacing(8);
    const std::tuple<const char16_t*, const char*, void (MacDiagnosticsView::*)()> pills[] = {
        {u"Contact support", "envelope.fill", &MacDiagnosticsView::contactSupport},
        {u"Website", "globe", &MacDiagnosticsView::openWebsite},
        {u"Copy report", "doc.on.doc", &MacDiagnosticsView::copyReport},
    };
    for (const auto& [title, symbol, action] : pills) {
        auto* pill = new GradientButton(
            QString::fromLatin1(symbol), localized(title), Qt::AlignLeft, kHelpPillPadding, appearance);
        connect(pill, &QAbstractButton::clicked, this, action);
        m_helpLayout->addWidget(pill);
        m_pillButtons.append(pill);
    }
    m_helpPills->installEventFilter(this);
    layout.addWidget(m_helpPills);
    refreshUpdateButton();
}

void MacDiagnosticsView::buildLampsCard(QVBoxLayout& layout)
{
    Appearance& appearance = m_sources.appearance;
    m_lampsHeader = new DisclosureHeader(
        "lightbulb.fill", localized(u"Status lights"), kLampsHeaderSpacing, appearance, [this] { toggleLamps(); },
        layout.parentWidget());
    m_lampsHeader->trailing().setSpacing(8);
    const std::vector<StatusLamp> current = lamps();
    for (std::size_t i = 0; i < current.size(); ++i) {
        auto* dot
            = new LampDotWidget(VimoTheme::foregroundTertiary(), 11, m_sources.domains, appearance, m_lampsHeader);
        m_lampsHeader->trailing().addItem(dotItem(dot, Qt::AlignVCenter));
        m_compactDots.append(dot);
    }
    m_lampsHeader->setContentsMargins(kDotsRoom);
    layout.addItem(new CardLayoutItem(m_lampsHeader, kDotsRoom));

    m_lampList = new QWidget(layout.parentWidget());
    auto* list = new QVBoxLayout(m_lampList);
    list->setContentsMargins(kDotsRoom);
    list->setSpacing(12);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    for (std::size_t i = 0; i < current.size(); ++i) {
        LampRow lampRow{
            new LampDotWidget(VimoTheme::foregroundTertiary(), 11, m_sources.domains, appearance, m_lampList),
            new TintedLabel(QString(), textFont(13, QFont::DemiBold), VimoTheme::foreground(), appearance),
            new TintedLabel(QString(), textFont(12, QFont::Medium), VimoTheme::foregroundTertiary(), appearance),
            new TintedLabel(QString(), textFont(11.5, QFont::Normal), VimoTheme::foregroundTertiary(), appearance)};
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* dotColumn = new QVBoxLayout;
        dotColumn->setContentsMargins(0, 3, 0, 0);
        dotColumn->addItem(dotItem(lampRow.dot, Qt::AlignTop));
        dotColumn->addStretch(1);
        row->addLayout(dotColumn);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(lampRow.title);
        line->addWidget(lampRow.state);
        line->addStretch(1);
        texts->addLayout(line);
        lampRow.detail->setWordWrap(true);
        texts->addWidget(lampRow.detail);
        row->addLayout(texts, 1);
        rows->addLayout(row);
        m_lampRows.append(lampRow);
    }
    list->addLayout(rows);
    list->addWidget(new Divider(appearance));
    auto* legend = new QVBoxLayout;
    legend->setSpacing(6);
    for (const auto& [colour, text] : lampLegend(currentPalette(m_sources.domains))) {
        auto* legendRow = new QHBoxLayout;
        legendRow->setSpacing(8);
        auto* dot = new LampDotWidget(colour, 8, m_sources.domains, appearance, m_lampList);
        legendRow->addItem(dotItem(dot, Qt::AlignVCenter));
        m_legendDots.append(dot);
        legendRow->addWidget(
            new TintedLabel(text, textFont(11.5, QFont::Medium), VimoTheme::foregroundSecondary(), appearance), 1);
        legend->addLayout(legendRow);
    }
    list->addLayout(legend);
    m_lampList->setVisible(false);
    layout.addItem(new CardLayoutItem(m_lampList, kDotsRoom));
}

void MacDiagnosticsView::buildCloudCard(QVBoxLayout& layout)
{
    Appearance& appearance = m_sources.appearance;
    m_cloudHeader = new DisclosureHeader(
        "icloud.fill", localized(u"Cloud details"), kCloudHeaderSpacing, appearance, [this] { toggleCloud(); },
        layout.parentWidget());
    m_cloudHeader->setContentsMargins(kHeaderRingRoom);
    layout.addItem(new CardLayoutItem(m_cloudHeader, kHeaderRingRoom));

    m_cloudDetails = new QWidget;
    auto* details = new QVBoxLayout(m_cloudDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    for (const DiagnosticsPageModel::CloudRow& row : m_model.cloudRows()) {
        auto* detail = new QHBoxLayout;
        detail->setSpacing(8);
        auto* label
            = new TintedLabel(row.label, monospacedFont(11, QFont::Bold), VimoTheme::foregroundTertiary(), appearance);
        label->setFixedWidth(72);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        detail->addWidget(label, 0, Qt::AlignTop);
        auto* value = new TintedLabel(
            QString(), monospacedFont(11, QFont::DemiBold), VimoTheme::foregroundSecondary(), appearance);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(40);
        // Refitted to its width whenever that changes.
        value->installEventFilter(this);
        detail->addWidget(value, 1);
        details->addLayout(detail);
        m_cloudValues.append(value);
    }
    m_audioNote
        = new TintedLabel(QString(), monospacedFont(10, QFont::Medium), VimoTheme::foregroundTertiary(), appearance);
    m_audioNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_audioNote->setWordWrap(true);
    details->addWidget(m_audioNote);
    m_cloudDetails->setVisible(false);
    layout.addWidget(m_cloudDetails);
}

std::vector<StatusLamp> MacDiagnosticsView::lamps() const
{
    return m_model.lamps();
}

QString MacDiagnosticsView::reportText() const
{
    return m_model.reportText();
}

void MacDiagnosticsView::copyReport()
{
    m_sources.pasteboard.setText(reportText());
}

void MacDiagnosticsView::contactSupport()
{
    copyReport();
    openLink(m_updates->supportURL());
}

void MacDiagnosticsView::openWebsite()
{
    openLink(m_updates->aboutURL());
}

void MacDiagnosticsView::openDownloadPage()
{
    openLink(m_updates->downloadURL());
}

void MacDiagnosticsView::openLink(const QUrl& url)
{
    // A refused site base has no pages: nothing opens.
    if (!url.isEmpty())
        m_sources.webPages.open(url);
}

void MacDiagnosticsView::startUpdateCheck()
{
    // The check outlives nothing it touches: the checker guards itself after its wait.
    auto running = m_updates->check();
    Q_UNUSED(running);
}

void MacDiagnosticsView::toggleLamps()
{
    m_showLamps = !m_showLamps;
    m_lampList->setVisible(m_showLamps);
    m_lampsHeader->setOpen(m_showLamps);
    refreshLamps();
}

void MacDiagnosticsView::toggleCloud()
{
    m_showCloud = !m_showCloud;
    m_cloudDetails->setVisible(m_showCloud);
    m_cloudHeader->setOpen(m_showCloud);
    refreshCloud();
}

QList<TintedLabel*> MacDiagnosticsView::lampStates() const
{
    QList<TintedLabel*> states;
    for (const LampRow& row : m_lampRows)
        states.append(row.state);
    return states;
}

void MacDiagnosticsView::refreshLamps()
{
    // Only the lamps whose reading changed are drawn again, open list or not.
    const DiagnosticsPageModel::LampReading reading = m_model.readLamps();
    for (const std::size_t i : reading.changed) {
        const qsizetype at = qsizetype(i);
        if (at >= m_compactDots.size() || at >= m_lampRows.size())
            continue;
        const StatusLamp& lamp = reading.lamps[i];
        m_compactDots[at]->setColor(lamp.color);
        m_compactDots[at]->setToolTip(plainToolTip(localized(u"%@: %@", {lamp.title, lamp.state})));
        const LampRow& row = m_lampRows[at];
        row.dot->setColor(lamp.color);
        row.title->setText(displayLine(lamp.title));
        row.state->setText(localized(u"· %@", {displayLine(lamp.state)}));
        row.state->setTint(lamp.color);
        row.detail->setText(lamp.detail);
    }
}

void MacDiagnosticsView::refreshCloud()
{
    if (!m_showCloud)
        return;
    m_cloudRows = m_model.cloudRows();
    for (qsizetype i = 0; i < m_cloudValues.size() && i < m_cloudRows.size(); ++i) {
        fitCloudValue(i);
        m_cloudValues[i]->setToolTip(plainToolTip(m_cloudRows[i].value));
    }
    m_audioNote->setText(m_sources.store.audioDebug());
}

void MacDiagnosticsView::fitCloudValue(qsizetype index)
{
    if (index >= m_cloudRows.size())
        return;
    QLabel* value = m_cloudValues[index];
    const qreal width = std::max(40, value->width());
    const FittedLines fitted
        = fitLines(displayLine(m_cloudRows[index].value), monospacedFont(11, QFont::DemiBold), width, 2, 0.7);
    value->setFont(fitted.font);
    value->setText(fitted.text);
}

void MacDiagnosticsView::refreshUpdateButton()
{
    const UpdateButtonLook look = m_model.updateButton();
    m_updateButton->setLook(look.symbol, look.title, look.colours);
    m_updateButton->setEnabled(look.enabled());
    m_failureNote->setVisible(m_updates->state().kind == UpdateState::Kind::failed);
    if (look.turning && !m_spin) {
        m_spin = m_sources.timers.every(kSpinFrameSeconds, [this] {
            const double t = m_sources.clock.now();
            m_updateButton->setSymbolTurn(360 * (t - std::floor(t)));
        });
    } else if (!look.turning) {
        m_spin.reset();
        m_updateButton->setSymbolTurn(0);
    }
}

void MacDiagnosticsView::restyle()
{
    const VimoPalette palette = currentPalette(m_sources.domains);
    const DynamicColor accents[]
        = {homeScreenCardAccent(palette), blueTint(palette), VimoTheme::chargingGreen(), blueTint(palette)};
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        VimoGlassCard card = m_cards[i]->card();
        card.accent = accents[i];
        m_cards[i]->setCard(card);
    }
    for (GradientButton* pill : m_pillButtons)
        pill->setLook(pill->symbol(), pill->title(), accentPair(palette));
    arrangeHelpPills();
    const auto legend = lampLegend(palette);
    for (qsizetype i = 0; i < m_legendDots.size() && i < legend.size(); ++i)
        m_legendDots[i]->setColor(legend[i].first);
    refreshUpdateButton();
    refreshLamps();
}

bool MacDiagnosticsView::helpPillsInRow() const
{
    return m_helpLayout->direction() == QBoxLayout::LeftToRight;
}

void MacDiagnosticsView::arrangeHelpPills()
{
    QList<qreal> widths;
    for (GradientButton* pill : m_pillButtons)
        widths.append(pill->sizeHint().width());
    const bool row = pillsFitInRow(widths, 8, m_helpPills->width());
    m_helpLayout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

bool MacDiagnosticsView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // Decided again whenever the pills' room changes.
        if (watched == m_helpPills)
            arrangeHelpPills();
        // Cloud values are fitted to the width they have.
        if (const qsizetype index = m_cloudValues.indexOf(watched); index >= 0 && m_showCloud)
            fitCloudValue(index);
    }
    return QWidget::eventFilter(watched, event);
}

void MacDiagnosticsView::updateTimers()
{
    if (isVisible() && !m_lampRefresh)
        m_lampRefresh = m_sources.timers.every(kLampRefreshSeconds, [this] { refreshLamps(); });
    else if (!isVisible())
        m_lampRefresh.reset();
}

void MacDiagnosticsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimers();
    arrangeHelpPills();
    // Un-minimising shows the page again without it having been away.
    if (!event->spontaneous())
        m_sources.store.refreshDiagnostics();
}

void MacDiagnosticsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimers();
}

} // namespace vimo
