#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace vimo::test {

// Points the XDG folders of this process below home, so no test reads or writes the
// preferences, data or keys of the person running it.
inline void usePrivateXdgFolders(const QTemporaryDir& home)
{
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QByteArray path = (home.path() + u'/' + QString::fromLatin1(name).toLower()).toLocal8Bit();
        ::setenv(name, path.constData(), 1);
    }
}

} // namespace vimo::test
