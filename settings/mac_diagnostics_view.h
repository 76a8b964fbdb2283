#pragma once

#include "remote/status_lamp.h"
#include "settings/diagnostics_page_model.h"
#include "settings/mac_update_checker.h"

#include <QWidget>

#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vimo {

class Appearance;
class Clock;
class DeviceStoreStatus;
class DisclosureHeader;
class GradientButton;
class HostInfo;
class LampDotWidget;
class Pasteboard;
class RemoteControlState;
class TimerHandle;
class Timers;
class TintedLabel;
class UserDefaultsDomains;
class VimoGlassCardFrame;
class WebPages;

// The settings and diagnostics page: view options, version and help, status lights and cloud
// details. Made anew at each opening (a new checker, both sections closed); it asks the store for
// fresh diagnostics once per appearance. The lamps are redrawn as the server and the store
// publish, and re-read every 2 s while it is visible for the input trust, which nothing announces.
class MacDiagnosticsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLampRefreshSeconds = 2;

    // One card of the page: the spacing of its stack and the opacity of its glow.
    struct SectionCard {
        int spacing = 0;
        double glowOpacity = 0;
    };

    struct Sources {
        DeviceStoreStatus& store;
        RemoteControlState& remote;
        UserDefaultsDomains& domains;
        Appearance& appearance;
        Timers& timers;
        const Clock& clock;
        HostInfo& host;
        Pasteboard& pasteboard;
        WebPages& webPages;
        MacUpdateChecker::Sources updates;
    };

    MacDiagnosticsView(
        Sources sources, std::function<void()> onClose, std::function<void()> onReorder, QWidget* parent = nullptr);
    ~MacDiagnosticsView() override;

    // The operations behind the page's buttons.
    std::vector<StatusLamp> lamps() const;
    QString reportText() const;
    void copyReport();
    void contactSupport();
    void openWebsite();
    void openDownloadPage();
    void startUpdateCheck();
    void toggleLamps();
    void toggleCloud();

    bool lampsOpen() const { return m_showLamps; }
    bool cloudOpen() const { return m_showCloud; }
    MacUpdateChecker& updates() const { return *m_updates; }
    GradientButton& updateButton() const { return *m_updateButton; }
    QWidget& backButton() const { return *m_backButton; }
    QWidget& helpPills() const { return *m_helpPills; }
    bool helpPillsInRow() const;
    QList<LampDotWidget*> compactDots() const { return m_compactDots; }
    QList<LampDotWidget*> legendDots() const { return m_legendDots; }
    QLabel& failureNote() const { return *m_failureNote; }
    // The lamp list's rows, in lamp order: the state's label of each.
    QList<TintedLabel*> lampStates() const;
    QList<QLabel*> cloudValues() const { return m_cloudValues; }
    QList<VimoGlassCardFrame*> cards() const { return m_cards; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LampRow {
        LampDotWidget* dot;
        TintedLabel* title;
        TintedLabel* state;
        TintedLabel* detail;
    };

    void buildHeader(QVBoxLayout& page, std::function<void()> onClose);
    QVBoxLayout& addCard(QWidget& content, QVBoxLayout& page, SectionCard section);
    void buildVersionCard(QVBoxLayout& layout);
    void buildLampsCard(QVBoxLayout& layout);
    void buildCloudCard(QVBoxLayout& layout);
    void refreshLamps();
    void refreshCloud();
    void fitCloudValue(qsizetype index);
    void refreshUpdateButton();
    void restyle();
    void arrangeHelpPills();
    void updateTimers();
    void openLink(const QUrl& url);

    Sources m_sources;
    std::unique_ptr<MacUpdateChecker> m_updates;
    DiagnosticsPageModel m_model;
    bool m_showLamps = false;
    bool m_showCloud = false;
    std::unique_ptr<TimerHandle> m_lampRefresh;
    std::unique_ptr<TimerHandle> m_spin;

    // Children, owned by Qt's parent chain.
    QWidget* m_backButton = nullptr;
    QList<VimoGlassCardFrame*> m_cards;
    GradientButton* m_updateButton = nullptr;
    QLabel* m_failureNote = nullptr;
    QWidget* m_helpPills = nullptr;
    QBoxLayout* m_helpLayout = nullptr;
    QList<GradientButton*> m_pillButtons;
    QList<LampDotWidget*> m_compactDots;
    DisclosureHeader* m_lampsHeader = nullptr;
    QWidget* m_lampList = nullptr;
    QList<LampRow> m_lampRows;
    QList<LampDotWidget*> m_legendDots;
    DisclosureHeader* m_cloudHeader = nullptr;
    QWidget* m_cloudDetails = nullptr;
    QList<QLabel*> m_cloudValues;
    QList<DiagnosticsPageModel::CloudRow> m_cloudRows; // the values as read, before fitting
    QLabel* m_audioNote = nullptr;
};

} // namespace vimo
