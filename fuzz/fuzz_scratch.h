#pragma once

#include "fuzz/fuzz_check.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace vimo::fuzz {

// The run's own folder under TMPDIR, for targets that lay out files; made once.
inline QTemporaryDir& scratchFolder()
{
    static QTemporaryDir made;
    return made;
}

// Before the first input of a target that lays out files: quiet logs and the folder, and for
// readers that announce changes through Qt's objects, an application object.
enum class QtObjects { none, announced };
inline int startWithScratchFolder(int* argc, char*** argv, QtObjects objects)
{
    if (objects == QtObjects::announced) {
        static QCoreApplication application(*argc, *argv);
    }
    silenceLogs();
    check(scratchFolder().isValid());
    return 0;
}

} // namespace vimo::fuzz
