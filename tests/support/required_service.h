#pragma once

#include <QtGlobal>

#include <gtest/gtest.h>

namespace vimo::test {

// True where a missing service fails the test instead of skipping it: CI sets
// VIMO_TESTS_REQUIRE_SERVICES, so a missing package never passes there as a skip.
inline bool servicesRequired()
{
    return qEnvironmentVariableIsSet("VIMO_TESTS_REQUIRE_SERVICES");
}

} // namespace vimo::test

// The one rule for a test whose service (Xvfb, dbus-daemon, PulseAudio, PostgreSQL, a font the
// views draw with) is missing: it skips on a developer's machine that lacks it and fails where
// VIMO_TESTS_REQUIRE_SERVICES is set. `what` names the service and why it is missing; it is
// streamed, so it may hold `<<`. Use in a test body or a fixture's SetUp: it returns from there.
#define VIMO_REQUIRE_SERVICE(available, what)                                                                          \
    do {                                                                                                               \
        if (!(available)) {                                                                                            \
            if (::vimo::test::servicesRequired())                                                                      \
                GTEST_FAIL() << "missing service: " << what;                                                           \
            GTEST_SKIP() << "missing service: " << what << " (fails where VIMO_TESTS_REQUIRE_SERVICES is set)";        \
        }                                                                                                              \
    } while (false)
