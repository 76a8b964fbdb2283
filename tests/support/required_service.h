#pragma once

#include <QtGlobal>

// A test whose service (a private Xvfb, PulseAudio) cannot start skips on a developer's machine
// that lacks it, and fails where VIMO_TESTS_REQUIRE_SERVICES is set (CI), so a missing package
// never passes as a skip there. Use in a test body or a fixture's SetUp.
#define VIMO_SERVICE_UNAVAILABLE(what)                                                                    \
    do {                                                                                                  \
        if (qEnvironmentVariableIsSet("VIMO_TESTS_REQUIRE_SERVICES"))                                      \
            GTEST_FAIL() << (what) << " could not be started";                                            \
        GTEST_SKIP() << (what) << " could not be started";                                                \
    } while (false)
