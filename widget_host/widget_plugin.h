#pragma once

// The contract between the widget host and a widget plug-in. The host links no model or kit code:
// everything it learns about a widget passes through these types.

#include "platform/appearance/appearance.h"
#include "platform/clock/clock.h"
#include "platform/core/enum_strings.h"

#include <QMap>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QtPlugin>

#include <memory>
#include <vector>

class QPainter;

namespace vimo {

// The sizes a widget can be placed in, smallest first.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

template <> struct EnumStrings<WidgetFamily> {
    static constexpr std::array table{
        std::pair{WidgetFamily::systemSmall, std::string_view{"small"}},
        std::pair{WidgetFamily::systemMedium, std::string_view{"medium"}},
        std::pair{WidgetFamily::systemLarge, std::string_view{"large"}},
        std::pair{WidgetFamily::systemExtraLarge, std::string_view{"extraLarge"}},
    };
};

// One request's circumstances. isPreview is true only for the host's gallery snapshots.
struct WidgetContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    bool isPreview = false;
};

// Where and how the host wants an entry drawn.
struct WidgetDrawing {
    QRectF container;         // the widget's whole rounded area
    qreal cornerRadius = 20;  // of the container
    QMarginsF contentMargins; // content goes inside these
    WidgetFamily family = WidgetFamily::systemSmall;
    ColorScheme scheme = ColorScheme::dark;
    TimePoint now = 0; // ages are measured against this
};

// One timeline entry. Made on any thread; drawn on the GUI thread only.
class WidgetEntryView {
public:
    virtual ~WidgetEntryView() = default;
    virtual TimePoint date() const = 0;
    // Paints the background over the whole rounded container, the content inside the margins.
    virtual void paint(QPainter& painter, const WidgetDrawing& drawing) const = 0;
};

using WidgetEntryPointer = std::shared_ptr<const WidgetEntryView>;

// Entries in date order, and the date after which the host asks for a new timeline.
struct WidgetTimeline {
    std::vector<WidgetEntryPointer> entries;
    TimePoint reloadAfter = 0;
};

// The option values of one placed widget: the raw value of each parameter, by parameter key.
using WidgetOptions = QMap<QString, QString>;

struct WidgetParameterCase {
    QString rawValue;
    QString displayName;
};

struct WidgetParameter {
    QString key;
    QString title;
    QString typeDisplayName;
    QString defaultValue;
    std::vector<WidgetParameterCase> cases; // in the order offered
};

struct WidgetDeclaration {
    QString kind;
    QString displayName;
    QString description;
    std::vector<WidgetFamily> families;
    QString intentTitle;
    std::vector<WidgetParameter> parameters;
};

// What a widget plug-in provides. No call throws. placeholder() and the entries' paint() run on
// the GUI thread; snapshot() and timeline() on a worker thread, possibly several at once.
class WidgetPlugin {
public:
    virtual ~WidgetPlugin() = default;

    virtual WidgetDeclaration declaration() const = 0;
    virtual WidgetEntryPointer placeholder(const WidgetContext& context) = 0;
    virtual WidgetEntryPointer snapshot(const WidgetOptions& options, const WidgetContext& context) = 0;
    virtual WidgetTimeline timeline(const WidgetOptions& options, const WidgetContext& context) = 0;
    // The clock that requests read; the system clock until set. Set before the first request.
    virtual void useClock(std::shared_ptr<const Clock> clock) = 0;
};

} // namespace vimo

// The interface version is part of the identifier: a plug-in built against another one is refused.
#define VIMO_WIDGET_PLUGIN_IID "app.vimolink.WidgetPlugin/1"
Q_DECLARE_INTERFACE(vimo::WidgetPlugin, VIMO_WIDGET_PLUGIN_IID)
