#pragma once

#include "model/device_snapshot.h"
#include "widget/widget_look.h"

#include <QList>

namespace vimo {

class Clock;
class UserDefaultsDomains;

// One timeline entry: the devices exactly as cached (the views sort them) and the look.
struct VimoLinkWidgetEntry {
    TimePoint date = 0;
    DeviceList devices;
    WidgetLook look;
};

struct VimoLinkWidgetTimeline {
    QList<VimoLinkWidgetEntry> entries;
    TimePoint reloadAfter = 0;
};

// Answers the host's requests from the App Group cache. Keeps nothing between calls: each
// snapshot and timeline makes its own cache reader over the domains it was given, so a provider
// (and its domains) belongs to one thread.
class VimoLinkWidgetProvider {
public:
    static constexpr double kEntrySpacing = 900;
    static constexpr int kEntryCount = 4;

    VimoLinkWidgetProvider(UserDefaultsDomains& domains, const Clock& clock);

    // The four sample devices with the fallback look; reads nothing.
    VimoLinkWidgetEntry placeholder(const WidgetContext& context) const;
    // The cached devices, or the samples for a gallery preview of an empty cache.
    VimoLinkWidgetEntry snapshot(const VimoWidgetIntent& intent, const WidgetContext& context) const;
    // Four entries 900 s apart from one clock reading, reloaded 900 s after a second reading.
    // No samples here: an empty cache gives entries without devices.
    VimoLinkWidgetTimeline timeline(const VimoWidgetIntent& intent, const WidgetContext& context) const;

    // Built on first use, under a one-time initialisation, and kept for the life of the process;
    // their updatedAt is the moment they were built.
    static const DeviceList& sampleDevices(const Clock& clock);

private:
    UserDefaultsDomains& m_domains;
    const Clock& m_clock;
};

} // namespace vimo
