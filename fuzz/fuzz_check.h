#pragma once

#include "platform/console/console.h"

#include <cstdlib>

namespace vimo::fuzz {

// What must hold for any input; a failure stops the fuzzer with the input that broke it.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Readers log every unreadable input; a fuzzer feeds millions of them.
inline void silenceConsole()
{
    console::installSink([](const QString&) {});
}

} // namespace vimo::fuzz
