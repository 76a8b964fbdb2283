#include "tests/platform/system_call_faults.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

namespace {

std::atomic<int> g_syncError{0};

struct Growth {
    std::mutex mutex;
    std::optional<std::string> path;
    QByteArray more;
    bool happened = false;
    qint64 bytesRead = 0;
};

Growth& growth()
{
    static Growth instance;
    return instance;
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

std::string pathOf(int fd)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, std::size_t(length)) : std::string();
}

void growIfAsked(int fd)
{
    Growth& g = growth();
    const std::lock_guard lock(g.mutex);
    if (!g.path || g.happened || pathOf(fd) != *g.path)
        return;
    const int appender = ::open(g.path->c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (appender < 0)
        return;
    g.happened = ::write(appender, g.more.constData(), std::size_t(g.more.size())) == g.more.size();
    ::close(appender);
}

} // namespace

// The program's own definitions take the place of the C library's for every caller in the process.
extern "C" int fsync(int fd)
{
    if (const int error = g_syncError.load(); error != 0) {
        errno = error;
        return -1;
    }
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    const ssize_t result = real(fd, buffer, size);
    Growth& g = growth();
    if (result > 0) {
        const std::lock_guard lock(g.mutex);
        if (g.path && pathOf(fd) == *g.path)
            g.bytesRead += result;
    }
    return result;
}

extern "C" int fstat(int fd, struct stat* info) noexcept
{
    static const auto real = next<int (*)(int, struct stat*)>("fstat");
    const int result = real(fd, info);
    if (result == 0)
        growIfAsked(fd);
    return result;
}

namespace vimo::test {

FailingSync::FailingSync(int error)
{
    g_syncError.store(error);
}

FailingSync::~FailingSync()
{
    g_syncError.store(0);
}

GrowthAfterLook::GrowthAfterLook(const QString& path, QByteArray more)
{
    Growth& g = growth();
    const std::lock_guard lock(g.mutex);
    // /proc names the file by its resolved path.
    g.path = QFile::encodeName(QFileInfo(path).canonicalFilePath()).toStdString();
    g.more = std::move(more);
    g.happened = false;
    g.bytesRead = 0;
}

GrowthAfterLook::~GrowthAfterLook()
{
    Growth& g = growth();
    const std::lock_guard lock(g.mutex);
    g.path.reset();
}

bool GrowthAfterLook::happened() const
{
    Growth& g = growth();
    const std::lock_guard lock(g.mutex);
    return g.happened;
}

qint64 GrowthAfterLook::bytesRead() const
{
    Growth& g = growth();
    const std::lock_guard lock(g.mutex);
    return g.bytesRead;
}

} // namespace vimo::test
