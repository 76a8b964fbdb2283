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
#include "settings/diagnostics_report.h"
#include "settings/gradient_button.h"
#include "settings/mac_view_options.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/symbols.h"
#include "ui_kit/tints.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShortcut>

#include <cmath>

namespace vimo {
namespace {

constexpr double kSpinFrameSeconds = 1.0 / 60;

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setText(text);
    return label;
}

void paintText(QLabel& label, const DynamicColor& colour, ColorScheme scheme)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour.resolved(scheme));
    palette.setColor(QPalette::Text, colour.resolved(scheme));
    label.setPalette(palette);
}

// A row that calls back when clicked anywhere on it.
class ClickableRow final : public QWidget {
public:
    explicit ClickableRow(std::function<void()> onClick, QWidget* parent = nullptr)
        : QWidget(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

QString chevron(bool open)
{
    return symbolLigature(open ? u"chevron.up" : u"chevron.down").toString();
}

} // namespace

MacDiagnosticsView::MacDiagnosticsView(Sources sources, std::function<void()> onClose, std::function<void()> onReorder,
                                       QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)), m_updates(std::make_unique<MacUpdateChecker>(m_sources.updates))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    scroll->setWidget(content);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(14);

    buildHeader(*page, std::move(onClose));

    VimoGlassCardFrame* home = addCard(*page, 12, 0.08);
    auto* homeLayout = static_cast<QVBoxLayout*>(home->layout());
    homeLayout->addWidget(plainLabel(localized(u"Home screen view"), textFont(14, QFont::Bold)));
    homeLayout->addWidget(new MacViewOptions(m_sources.domains, m_sources.appearance, std::move(onReorder)));

    buildVersionCard(*static_cast<QVBoxLayout*>(addCard(*page, 12, 0.08)->layout()));
    buildLampsCard(*static_cast<QVBoxLayout*>(addCard(*page, 12, 0.08)->layout()));
    buildCloudCard(*static_cast<QVBoxLayout*>(addCard(*page, 8, 0.06)->layout()));
    page->addStretch(1);

    connect(m_updates.get(), &MacUpdateChecker::stateChanged, this, &MacDiagnosticsView::refreshUpdateButton);
    connect(&m_sources.store, &DeviceStoreStatus::diagnosticsChanged, this, &MacDiagnosticsView::refreshCloud);
    connect(&m_sources.store, &DeviceStoreStatus::audioDebugChanged, this, &MacDiagnosticsView::refreshCloud);
    connect(&m_sources.remote, &RemoteControlState::lastEventChanged, this, &MacDiagnosticsView::refreshCloud);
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
    auto* back = new GradientButton(QStringLiteral("chevron.left"), QString(), Qt::AlignHCenter, 10,
                                    m_sources.appearance);
    back->setFixedSize(34, 34);
    back->setAccessibleName(localized(u"Back"));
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
    row->addWidget(plainLabel(localized(u"Diagnostics"), textFont(24, QFont::Bold)));
    row->addStretch(1);
    page.addLayout(row);
}

VimoGlassCardFrame* MacDiagnosticsView::addCard(QVBoxLayout& page, int spacing, double glow)
{
    auto* card = new VimoGlassCardFrame(
        VimoGlassCard{.cornerRadius = 20, .accent = {}, .glowOpacity = glow, .edge = VimoCardEdge::top, .style = std::nullopt},
        m_sources.domains, m_sources.appearance);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16); // inside the card's own room for its shadows
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    page.addWidget(card);
    m_cards.append(card);
    return card;
}

void MacDiagnosticsView::buildVersionCard(QVBoxLayout& layout)
{
    layout.addWidget(plainLabel(localized(u"Version & help"), textFont(14, QFont::Bold)));
    layout.addWidget(plainLabel(localized(u"Version %@ · build %lld", {m_updates->currentVersion(), m_updates->currentBuild()}),
                                textFont(13, QFont::DemiBold)));
    m_updateButton = new GradientButton(QString(), QString(), Qt::AlignHCenter, 10, m_sources.appearance);
    connect(m_updateButton, &QAbstractButton::clicked, this, [this] {
        const UpdateButtonLook look = updateButtonLook(m_updates->state(), currentPalette(m_sources.domains));
        if (look.action == UpdateAction::check)
            startUpdateCheck();
        else if (look.action == UpdateAction::openDownloadPage)
            openDownloadPage();
    });
    layout.addWidget(m_updateButton);
    m_failureNote = plainLabel(localized(u"Couldn’t check. Check your internet connection."), textFont(11.5, QFont::Medium));
    layout.addWidget(m_failureNote);
    layout.addWidget(plainLabel(localized(u"Help"), textFont(12, QFont::Bold)));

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
        auto* pill = new GradientButton(QString::fromLatin1(symbol), localized(title), Qt::AlignLeft, 8, m_sources.appearance);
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
    auto* header = new ClickableRow([this] { toggleLamps(); });
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(plainLabel(localized(u"Status lights"), textFont(14, QFont::Bold)));
    row->addStretch(1);
    auto* dots = new QHBoxLayout;
    dots->setSpacing(0);
    for (std::size_t i = 0; i < lamps().size(); ++i) {
        auto* dot = new LampDotWidget(VimoTheme::foregroundTertiary(), 11, m_sources.domains, m_sources.appearance);
        dots->addWidget(dot);
        m_compactDots.append(dot);
    }
    row->addLayout(dots);
    m_lampsChevron = plainLabel(chevron(false), symbolFont(14));
    row->addWidget(m_lampsChevron);
    layout.addWidget(header);

    m_lampList = new QWidget;
    auto* list = new QVBoxLayout(m_lampList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    m_lampRows = new QVBoxLayout;
    m_lampRows->setSpacing(12);
    list->addLayout(m_lampRows);
    for (const auto& [colour, text] : lampLegend(currentPalette(m_sources.domains))) {
        auto* legendRow = new QHBoxLayout;
        legendRow->setSpacing(8);
        legendRow->addWidget(new LampDotWidget(colour, 8, m_sources.domains, m_sources.appearance));
        legendRow->addWidget(plainLabel(text, textFont(11.5, QFont::Medium)), 1);
        list->addLayout(legendRow);
    }
    m_lampList->setVisible(false);
    layout.addWidget(m_lampList);
}

void MacDiagnosticsView::buildCloudCard(QVBoxLayout& layout)
{
    auto* header = new ClickableRow([this] { toggleCloud(); });
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(plainLabel(localized(u"Cloud details"), textFont(14, QFont::Bold)));
    row->addStretch(1);
    m_cloudChevron = plainLabel(chevron(false), symbolFont(14));
    row->addWidget(m_cloudChevron);
    layout.addWidget(header);

    m_cloudDetails = new QWidget;
    auto* details = new QVBoxLayout(m_cloudDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    for (const char* name : {"account", "user", "device", "records", "directory", "error", "remote"}) {
        auto* detail = new QHBoxLayout;
        detail->setSpacing(8);
        auto* label = plainLabel(QString::fromLatin1(name), monospacedFont(11, QFont::Bold));
        label->setFixedWidth(72);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        detail->addWidget(label);
        auto* value = plainLabel(QString(), monospacedFont(11, QFont::DemiBold));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(40);
        detail->addWidget(value, 1);
        details->addLayout(detail);
        m_cloudValues.append(value);
    }
    m_audioNote = plainLabel(QString(), monospacedFont(10, QFont::Medium));
    m_audioNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_audioNote->setWordWrap(true);
    details->addWidget(m_audioNote);
    m_cloudDetails->setVisible(false);
    layout.addWidget(m_cloudDetails);
}

std::vector<StatusLamp> MacDiagnosticsView::lamps() const
{
    return diagnosticsLamps(m_sources.store, m_sources.remote, currentPalette(m_sources.domains));
}

QString MacDiagnosticsView::reportText() const
{
    return supportReport({m_updates->currentVersion(), m_updates->currentBuild(), operatingSystemText(m_sources.host),
                          lamps(), m_sources.store.diagnostics(), m_sources.remote.lastEvent()});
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
    m_lampsChevron->setText(chevron(m_showLamps));
    refreshLamps();
}

void MacDiagnosticsView::toggleCloud()
{
    m_showCloud = !m_showCloud;
    m_cloudDetails->setVisible(m_showCloud);
    m_cloudChevron->setText(chevron(m_showCloud));
    refreshCloud();
}

void MacDiagnosticsView::refreshLamps()
{
    const std::vector<StatusLamp> current = lamps();
    for (qsizetype i = 0; i < m_compactDots.size() && std::size_t(i) < current.size(); ++i) {
        m_compactDots[i]->setColor(current[std::size_t(i)].color);
        m_compactDots[i]->setToolTip(localized(u"%@: %@", {current[std::size_t(i)].title, current[std::size_t(i)].state}).toHtmlEscaped());
    }
    if (!m_showLamps)
        return;
    qDeleteAll(m_lampRowWidgets);
    m_lampRowWidgets.clear();
    const ColorScheme scheme = m_sources.appearance.colorScheme();
    for (const StatusLamp& lamp : current) {
        auto* rowWidget = new QWidget;
        auto* row = new QHBoxLayout(rowWidget);
        row->setSizeConstraint(QLayout::SetMinimumSize);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->setAlignment(Qt::AlignTop);
        row->addWidget(new LampDotWidget(lamp.color, 11, m_sources.domains, m_sources.appearance), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = plainLabel(displayLine(lamp.title) + QLatin1String("  ") + localized(u"· %@", {displayLine(lamp.state)}),
                                 textFont(13, QFont::DemiBold));
        paintText(*title, VimoTheme::foreground(), scheme);
        texts->addWidget(title);
        auto* detail = plainLabel(lamp.detail, textFont(11.5, QFont::Normal));
        detail->setWordWrap(true);
        paintText(*detail, VimoTheme::foregroundTertiary(), scheme);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        m_lampRows->addWidget(rowWidget);
        m_lampRowWidgets.append(rowWidget);
    }
}

void MacDiagnosticsView::refreshCloud()
{
    if (!m_showCloud)
        return;
    const CloudDiagnostics& diagnostics = m_sources.store.diagnostics();
    const QString values[] = {diagnostics.accountStatus, diagnostics.shortUserRecordName(),
                              diagnostics.shortLocalDeviceID(), QString::number(diagnostics.lastFetchRecordCount),
                              QString::number(diagnostics.lastDirectoryCount), diagnostics.lastError,
                              m_sources.remote.lastEvent()};
    for (qsizetype i = 0; i < m_cloudValues.size(); ++i) {
        QLabel* value = m_cloudValues[i];
        const qreal width = std::max(40, value->width());
        const FittedLines fitted = fitLines(displayLine(values[i]), monospacedFont(11, QFont::DemiBold), width, 2, 0.7);
        value->setFont(fitted.font);
        value->setText(fitted.text);
        value->setToolTip(values[i].toHtmlEscaped());
    }
    m_audioNote->setText(m_sources.store.audioDebug());
}

void MacDiagnosticsView::refreshUpdateButton()
{
    const UpdateButtonLook look = updateButtonLook(m_updates->state(), currentPalette(m_sources.domains));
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
    const ColorScheme scheme = m_sources.appearance.colorScheme();
    // Every label takes the foreground unless it names its own colour.
    QPalette texts = this->palette();
    texts.setColor(QPalette::WindowText, VimoTheme::foreground().resolved(scheme));
    texts.setColor(QPalette::Text, VimoTheme::foreground().resolved(scheme));
    setPalette(texts);
    const DynamicColor accents[] = {homeScreenCardAccent(palette), blueTint(palette), VimoTheme::chargingGreen(),
                                    blueTint(palette)};
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        VimoGlassCard card = m_cards[i]->card();
        card.accent = accents[i];
        m_cards[i]->setCard(card);
    }
    for (GradientButton* pill : m_pillButtons)
        pill->setLook(pill->symbol(), pill->title(), accentPair(palette));
    arrangeHelpPills();
    paintText(*m_failureNote, VimoTheme::orange(), scheme);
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
    // Decided again whenever the pills' room changes.
    if (watched == m_helpPills && event->type() == QEvent::Resize)
        arrangeHelpPills();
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
