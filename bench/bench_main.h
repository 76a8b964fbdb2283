#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QtGlobal>

#include <type_traits>

namespace vimo::bench {

// The main of every benchmark program: the Qt application its code needs (awaited jobs report
// back through its event loop; drawing needs a GUI application, offscreen unless told otherwise),
// then Google Benchmark.
template <typename Application> int runBenchmarks(int argc, char** argv)
{
    if constexpr (!std::is_same_v<Application, QCoreApplication>) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vimo::bench
