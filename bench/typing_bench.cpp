// Text typed by a phone into a real X client on a private X server, with the keyboard map Xvfb
// starts with (19 keys without symbols, as on a common desktop). The client reads in a thread of
// its own and translates each key when it reads it, with the map of that moment, as every X
// program does.
// Goals: 500 characters of Russian prose exact within 10 s; 150 distinct CJK characters exact;
// Cyrillic, Greek and Polish exact under Caps Lock. A pointer move sent right after the text
// waits behind it: its wait is shown beside each figure.
#include "bench/bench_main.h"
#include "platform/clock/clock.h"
#include "platform/input/xtest_synthetic_input.h"
#include "platform/timer/qt_timers.h"
#include "remote/mac_input_controller.h"
#include "tests/fakes/fake_brightness_devices.h"
#include "tests/fakes/fake_input_trust.h"
#include "tests/support/x_text_window.h"
#include "tests/support/xvfb_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <atomic>
#include <clocale>
#include <mutex>
#include <thread>

namespace vimo {
namespace {

// A window that has the focus and reads, promptly or late, what is typed into it.
class Reader {
public:
    explicit Reader(const QString& displayName) : m_window(displayName, KeyPressMask | PointerMotionMask)
    {
        if (m_window.isReady())
            m_thread = std::thread([this] { run(); });
    }

    ~Reader()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool isReady() const { return m_window.isReady(); }

    // Events wait unread until this moment of the reader's own clock.
    void readNothingFor(double seconds) { m_readFrom = m_clock.elapsed() + qint64(seconds * 1000); }

    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_text.clear();
        m_moves = 0;
    }
    QString text() const
    {
        const std::lock_guard lock(m_mutex);
        return m_text;
    }
    int moves() const
    {
        const std::lock_guard lock(m_mutex);
        return m_moves;
    }

private:
    void run()
    {
        m_clock.start();
        Display* const display = m_window.display();
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        while (!m_stop) {
            if (m_clock.elapsed() < m_readFrom.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (!XPending(display)) {
                poll(&descriptor, 1, 10);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) {
                const QString typed = m_window.text(event);
                const std::lock_guard lock(m_mutex);
                m_text += typed;
            } else if (event.type == MotionNotify) {
                const std::lock_guard lock(m_mutex);
                ++m_moves;
            } else if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
            }
        }
    }

    test::XTextWindow m_window;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_readFrom = 0;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    QString m_text;
    int m_moves = 0;
    std::thread m_thread;
};

// The Xvfb server, the reader and the input controller a benchmark types through.
struct Desk {
    test::XvfbServer server;
    Reader reader{server.displayName()};
    QtTimers timers;
    SystemClock clock;
    XTestSyntheticInput input{clock, server.displayName().toLocal8Bit()};
    test::FakeInputTrust trust;
    test::FakeBrightnessDevices brightness;
    MacInputController controller{{input, trust, brightness, timers}};

    static Desk& shared()
    {
        static Desk desk;
        return desk;
    }

    void setCapsLock(bool on)
    {
        Display* display = XOpenDisplay(server.displayName().toLocal8Bit().constData());
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
        XCloseDisplay(display);
    }
};

int wrongCharacters(const QString& sent, const QString& read)
{
    int wrong = int(std::abs(sent.size() - read.size()));
    for (qsizetype i = 0; i < std::min(sent.size(), read.size()); ++i)
        wrong += sent[i] != read[i];
    return wrong;
}

QString russianProse()
{
    const QString prose = QStringLiteral(
        "Утром над рекой стоял густой туман, и лодки у старой пристани казались серыми тенями. Рыбаки молча "
        "разбирали сети, пока солнце медленно поднималось над лесом. Где-то за холмом залаяла собака, ей "
        "ответил петух, и деревня понемногу проснулась. Бабушка Анна вынесла на крыльцо самовар, поставила "
        "чашки и позвала внуков завтракать. Дети прибежали босиком, с мокрыми от росы ногами, и долго спорили, "
        "кто первым пойдёт купаться. Ветер принёс запах свежего хлеба из пекарни на площади. Жизнь шла своим "
        "чередом, неторопливо и спокойно, как шла здесь уже много лет подряд. Вечером обещали грозу.");
    return prose.left(500);
}

QString mixedText()
{
    const QString piece = QStringLiteral("Hello, мир! Γειά σου κόσμε — zażółć gęślą jaźń 東京 😀 naïve café ✓ 42; ");
    QString text;
    while (text.size() < 500)
        text += piece;
    return text.left(500);
}

QString distinctCjk(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t(0x4e00 + 7 * i));
    return text;
}

// Types the text, then moves the pointer, and waits until the reader has read the move: it has
// then read the whole text before it. The time is the whole wait; the move's wait is counted too.
void typeAndRead(benchmark::State& state, const QString& text, bool capsLock = false, double readerLate = 0)
{
    Desk& desk = Desk::shared();
    if (!desk.server.isRunning() || !desk.reader.isReady()) {
        state.SkipWithError("no X server");
        return;
    }
    desk.setCapsLock(capsLock);
    int wrong = 0;
    double pointerWait = 0;
    for (auto _ : state) {
        desk.reader.clear();
        desk.reader.readNothingFor(readerLate);
        QElapsedTimer elapsed;
        elapsed.start();
        desk.controller.key(QStringLiteral("type"), text);
        const qint64 sent = elapsed.nsecsElapsed();
        desk.controller.pointer(QStringLiteral("move"), 1, 1);
        while (desk.reader.moves() == 0 && elapsed.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pointerWait = double(elapsed.nsecsElapsed() - sent) / 1e9;
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        wrong = wrongCharacters(text, desk.reader.text());
    }
    desk.setCapsLock(false);
    state.counters["wrong"] = wrong;
    state.counters["pointer_wait_s"] = pointerWait;
}

void BM_RussianProse(benchmark::State& state)
{
    typeAndRead(state, russianProse());
}
BENCHMARK(BM_RussianProse)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MixedText(benchmark::State& state)
{
    typeAndRead(state, mixedText());
}
BENCHMARK(BM_MixedText)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DistinctCjk(benchmark::State& state)
{
    typeAndRead(state, distinctCjk(150));
}
BENCHMARK(BM_DistinctCjk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CapsLockedLetters(benchmark::State& state)
{
    typeAndRead(state, QStringLiteral("ёж Съешь ещё ΓΕΙΆ σου κόσμε żółć ŻÓŁĆ gęślą jaźń"), true);
}
BENCHMARK(BM_CapsLockedLetters)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A reader 3 s behind: right while the text has no more distinct characters than the spares hold.
void BM_LateReaderCjk(benchmark::State& state)
{
    typeAndRead(state, distinctCjk(60), false, 3.0);
}
BENCHMARK(BM_LateReaderCjk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vimo

int main(int argc, char* argv[])
{
    XInitThreads(); // the reader's thread has an X connection of its own
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return vimo::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
