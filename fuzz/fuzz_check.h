#pragma once

#include "platform/console/console.h"

#include <QtGlobal>

#include <cstdlib>

namespace vimo::fuzz {

// What must hold for any input; a failure stops the fuzzer with the input that broke it.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Readers, and Qt under them, log every unreadable input; a fuzzer feeds millions of them.
inline void silenceLogs()
{
    console::installSink([](const QString&) {});
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

} // namespace vimo::fuzz
