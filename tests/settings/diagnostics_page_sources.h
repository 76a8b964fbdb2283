#pragma once

#include "settings/mac_diagnostics_view.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_device_store_status.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_http_client.h"
#include "tests/fakes/fake_input_access.h"
#include "tests/fakes/fake_outward_calls.h"
#include "tests/fakes/fake_preferred_languages.h"
#include "tests/fakes/fake_remote_control_state.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/in_memory_user_defaults.h"

namespace vimo::test {

// Everything the settings page reads and calls, faked: a listening server, an idle store, version
// 1.4 build 20.
struct DiagnosticsPageSources {
    explicit DiagnosticsPageSources(ColorScheme scheme) : appearance(scheme) { remote.setListening(true); }

    MacDiagnosticsView::Sources sources()
    {
        return {store, remote, domains, appearance, timers, clock, host, pasteboard, webPages,
            {http, languages, "https://vimolink.example/", "1.4", "20", {}}};
    }

    FakeClock clock;
    FakeTimers timers{clock};
    FakeInputAccess input;
    FakeRemoteControlState remote{input};
    FakeDeviceStoreStatus store;
    FakeUserDefaultsDomains domains;
    FakeAppearance appearance;
    FakeHostInfo host;
    OutwardCalls calls;
    FakePasteboard pasteboard{calls};
    FakeWebPages webPages{calls};
    FakeHttpClient http;
    FakePreferredLanguages languages;
};

} // namespace vimo::test
