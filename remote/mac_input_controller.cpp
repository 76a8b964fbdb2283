#include "remote/mac_input_controller.h"

#include "platform/input_trust/input_trust.h"
#include "platform/timer/timers.h"
#include "remote/unit_level.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace vimo {
namespace {

constexpr char kSandboxMarker[] = "APP_SANDBOX_CONTAINER_ID";
// One press is a sixteenth of the range; one request presses at most the whole range.
constexpr float kStepsPerRange = 16;
constexpr int kMostPresses = 16;
// Both ends include the equal case: the backlight is driven fully down or up from there.
constexpr double kBacklightBottom = 0.01;
constexpr double kBacklightTop = 0.99;
constexpr qsizetype kTextChunkUnits = 16;
constexpr int kChunksPerBatch = 4;
// Seconds before text that waits for a free key is offered again.
constexpr double kKeyWait = 0.1;
constexpr int kMostDisplays = 8;

struct NamedKey {
    QStringView name;
    std::variant<SystemKey, KeyboardKey> key;
};

constexpr NamedKey kNamedKeys[] = {
    {u"playPause", SystemKey::play},
    {u"next", SystemKey::next},
    {u"previous", SystemKey::previous},
    {u"seekBack", KeyboardKey::leftArrow},
    {u"seekForward", KeyboardKey::rightArrow},
    {u"space", KeyboardKey::space},
    {u"backspace", KeyboardKey::backspace},
    {u"enter", KeyboardKey::enter},
    {u"tab", KeyboardKey::tab},
    {u"escape", KeyboardKey::escape},
};

// The next piece of at most 16 UTF-16 units; a piece never ends between the two halves of a
// surrogate pair (that piece gets 15), so every piece is whole text.
QStringView nextChunk(QStringView rest)
{
    qsizetype length = std::min(kTextChunkUnits, rest.size());
    if (length < rest.size() && rest.at(length - 1).isHighSurrogate() && rest.at(length).isLowSurrogate())
        --length;
    return rest.first(length);
}

// Truncated toward zero, held to the 32-bit range; not a finite number counts as 0.
std::int32_t wheelAmount(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    return std::int32_t(std::clamp(std::trunc(amount), double(std::numeric_limits<std::int32_t>::min()),
        double(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

MacInputController::MacInputController(Sources sources)
    : m_input(sources.input),
      m_trust(sources.trust),
      m_timers(sources.timers),
      m_displayBrightness([&devices = sources.brightness] { return devices.openDisplayBrightness(); }),
      m_keyboardBacklight([&devices = sources.brightness] { return devices.openKeyboardBacklight(); })
{
}

MacInputController::~MacInputController() = default;

bool MacInputController::isSandboxed() const
{
    return qEnvironmentVariableIsSet(kSandboxMarker);
}

bool MacInputController::inputReady() const
{
    return mayPostInput();
}

bool MacInputController::mayPostInput() const
{
    // The sandbox first: a sandboxed process never asks for trust.
    return !isSandboxed() && m_trust.isTrusted();
}

void MacInputController::requestAccessibilityPrompt()
{
    if (!isSandboxed())
        m_trust.requestTrust();
}

std::optional<QString> MacInputController::permissionHint() const
{
    const bool sandboxed = isSandboxed();
    return inputPermissionHint(sandboxed, !sandboxed && m_trust.isTrusted());
}

const std::vector<DisplayInfo>& MacInputController::displays() const
{
    if (!m_displays)
        m_displays = m_input.activeDisplays();
    return *m_displays;
}

DisplayID MacInputController::targetDisplayID() const
{
    const std::vector<DisplayInfo>& displays = this->displays();
    const auto listed = displays.begin() + std::min<std::ptrdiff_t>(kMostDisplays, std::ssize(displays));
    auto chosen = std::find_if(displays.begin(), listed, [](const DisplayInfo& display) { return display.isBuiltin; });
    if (chosen == listed)
        chosen
            = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& display) { return display.isMain; });
    return chosen == displays.end() ? DisplayID(0) : chosen->id;
}

std::optional<float> MacInputController::displayBrightness()
{
    DisplayBrightness* display = m_displayBrightness.get();
    return display ? display->brightness(targetDisplayID()) : std::nullopt;
}

QCoro::Task<bool> MacInputController::setDisplayBrightness(double level)
{
    const std::weak_ptr<bool> alive = m_alive;
    const float wanted = float(unitLevel(level));
    DisplayBrightness* display = m_displayBrightness.get();
    if (!display)
        co_return false;
    QCoro::Task<bool> setting = display->setBrightness(targetDisplayID(), wanted);
    const bool set = co_await std::move(setting);
    if (alive.expired())
        co_return false;
    if (set)
        co_return true;
    if (!mayPostInput())
        co_return false;
    const std::optional<float> current = display->brightness(targetDisplayID());
    if (!current || !std::isfinite(*current))
        co_return false;
    const float steps = std::round((wanted - *current) * kStepsPerRange);
    if (steps == 0)
        co_return false;
    pressSystemKey(steps > 0 ? SystemKey::brightnessUp : SystemKey::brightnessDown,
        int(std::min(std::fabs(steps), float(kMostPresses))));
    co_return true;
}

std::optional<double> MacInputController::keyboardBrightness()
{
    KeyboardBacklight* backlight = m_keyboardBacklight.get();
    const std::optional<float> level = backlight ? backlight->brightness() : std::nullopt;
    if (!level || !std::isfinite(*level))
        return std::nullopt;
    return std::clamp(double(*level), 0.0, 1.0);
}

QCoro::Task<bool> MacInputController::setKeyboardBrightnessDirect(double level)
{
    KeyboardBacklight* backlight = m_keyboardBacklight.get();
    if (!backlight)
        co_return false;
    QCoro::Task<bool> setting = backlight->setBrightness(float(level));
    co_return co_await std::move(setting);
}

QCoro::Task<void> MacInputController::setKeyboardBrightness(double level)
{
    const std::weak_ptr<bool> alive = m_alive;
    const double wanted = unitLevel(level);
    QCoro::Task<bool> setting = setKeyboardBrightnessDirect(wanted);
    const bool set = co_await std::move(setting);
    if (alive.expired())
        co_return;
    if (set) {
        m_keyboardEstimate = wanted;
        co_return;
    }
    if (!mayPostInput())
        co_return;
    if (wanted <= kBacklightBottom) {
        pressSystemKey(SystemKey::illuminationDown, kMostPresses);
    } else if (wanted >= kBacklightTop) {
        pressSystemKey(SystemKey::illuminationUp, kMostPresses);
    } else {
        const double steps = std::round((wanted - m_keyboardEstimate) * kStepsPerRange);
        pressSystemKey(steps > 0 ? SystemKey::illuminationUp : SystemKey::illuminationDown,
            int(std::min(std::fabs(steps), double(kMostPresses))));
    }
    m_keyboardEstimate = wanted;
}

namespace {

// Done when the input has been posted or dropped.
[[nodiscard]] QCoro::Task<void> whenPosted(std::optional<Completion> posting)
{
    if (posting)
        co_await *posting;
}

} // namespace

QCoro::Task<void> MacInputController::key(InputSource source, const QString& name, const std::optional<QString>& text)
{
    return whenPosted(queueKey(source, name, text));
}

void MacInputController::key(const QString& name, const std::optional<QString>& text)
{
    queueKey(nullptr, name, text);
}

std::optional<Completion> MacInputController::queueKey(
    InputSource source, const QString& name, const std::optional<QString>& text)
{
    if (!mayPostInput())
        return std::nullopt;
    if (name == u"type")
        return text ? typeText(source, *text) : std::nullopt;
    const auto* named = std::find_if(
        std::begin(kNamedKeys), std::end(kNamedKeys), [&name](const NamedKey& entry) { return entry.name == name; });
    if (named == std::end(kNamedKeys))
        return std::nullopt;
    if (const auto* media = std::get_if<SystemKey>(&named->key))
        return postAction(source, [this, key = *media] { postMediaKey(key); });
    return postAction(source, [this, key = std::get<KeyboardKey>(named->key)] {
        m_input.postKey(key, true);
        m_input.postKey(key, false);
    });
}

QCoro::Task<void> MacInputController::pointer(InputSource source, const QString& action, double dx, double dy)
{
    return whenPosted(queuePointer(source, action, dx, dy));
}

void MacInputController::pointer(const QString& action, double dx, double dy)
{
    queuePointer(nullptr, action, dx, dy);
}

std::optional<Completion> MacInputController::queuePointer(
    InputSource source, const QString& action, double dx, double dy)
{
    if (!mayPostInput())
        return std::nullopt;
    // Behind any text the same phone is still typing: a click lands where its text has ended.
    if (action == u"move")
        return postAction(source, [this, dx, dy, dragging = m_isDragging] { move(dx, dy, dragging); });
    if (action == u"click")
        return postAction(source, [this] { click(MouseButton::left, 1); });
    if (action == u"doubleClick")
        return postAction(source, [this] { click(MouseButton::left, 2); });
    if (action == u"rightClick")
        return postAction(source, [this] { click(MouseButton::right, 1); });
    if (action == u"scroll")
        return postAction(source, [this, dx, dy] { scroll(dx, dy); });
    if (action == u"dragBegin")
        return drag(source, true);
    if (action == u"dragEnd")
        return drag(source, false);
    return std::nullopt;
}

void MacInputController::releaseHeldButton()
{
    m_isDragging = false;
    m_heldButtonCheck.reset();
    // Not input of the phone's but the end of it: posted at once, whatever the consent now.
    if (std::exchange(m_buttonHeld, false))
        m_input.postButton(MouseButton::left, false, 1);
}

void MacInputController::postMediaKey(SystemKey key)
{
    pressSystemKey(key, 1);
}

std::optional<Completion> MacInputController::typeText(InputSource source, const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    PendingInput input;
    input.source = source;
    input.text = text;
    // A Windows line end is one line end, so one Return; a lone carriage return stays one too.
    if (text.contains(u'\r'))
        input.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return post(std::move(input));
}

std::optional<Completion> MacInputController::postAction(InputSource source, std::function<void()> action)
{
    PendingInput input;
    input.source = source;
    input.action = std::move(action);
    return post(std::move(input));
}

std::optional<Completion> MacInputController::post(PendingInput input)
{
    const Completion done = input.done;
    m_pending.push_back(std::move(input));
    if (!m_nextBatch)
        postPending();
    if (done.isFinished())
        return std::nullopt;
    return done;
}

std::vector<Completion> MacInputController::takePending(std::optional<InputSource> source)
{
    std::vector<Completion> taken;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (source && it->source != *source) {
            ++it;
            continue;
        }
        taken.push_back(it->done);
        it = m_pending.erase(it);
    }
    if (m_pending.empty())
        m_nextBatch.reset();
    return taken;
}

void MacInputController::dropPendingInput(InputSource source)
{
    // Last: a waiter may ask for more at once.
    for (Completion& done : takePending(source))
        done.finish();
}

void MacInputController::trustEnded()
{
    std::vector<Completion> dropped = takePending(std::nullopt);
    releaseHeldButton();
    // Last: a waiter may ask for more at once.
    for (Completion& done : dropped)
        done.finish();
}

void MacInputController::postPending()
{
    m_nextBatch.reset();
    // Consent is checked as the input is posted: what was asked for while it held goes no further.
    if (!m_pending.empty() && !mayPostInput()) {
        trustEnded();
        return;
    }
    std::vector<Completion> finished;
    // The oldest input of each source in turn, so that one phone's long text does not hold up
    // another's keys and pointer.
    std::vector<InputSource> served;
    bool anyReady = false;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (std::find(served.begin(), served.end(), it->source) != served.end()) {
            ++it;
            continue;
        }
        served.push_back(it->source);
        const Progress progress = postSome(*it);
        if (progress == Progress::done) {
            finished.push_back(it->done);
            it = m_pending.erase(it);
            anyReady = true;
            continue;
        }
        anyReady = anyReady || progress == Progress::more;
        ++it;
    }
    // The handle is ours, so a wait ends with the controller.
    if (!m_pending.empty())
        m_nextBatch = m_timers.after(anyReady ? 0 : kKeyWait, [this] { postPending(); });
    // Last, with the queue in order: a waiter may ask for more at once.
    for (Completion& done : finished)
        done.finish();
}

MacInputController::Progress MacInputController::postSome(PendingInput& input)
{
    if (input.action) {
        input.action();
        return Progress::done;
    }
    for (int posted = 0; posted < kChunksPerBatch && input.typed < input.text.size(); ++posted) {
        const QStringView chunk = nextChunk(QStringView(input.text).sliced(input.typed));
        const qsizetype typed = std::clamp<qsizetype>(m_input.typeText(chunk), 0, chunk.size());
        input.typed += typed;
        if (typed < chunk.size())
            return Progress::waitsForKey; // the rest needs a key that is not free yet
    }
    return input.typed < input.text.size() ? Progress::more : Progress::done;
}

void MacInputController::click(MouseButton button, int count)
{
    const int clicks = count >= 2 ? count : 1;
    for (int state = 1; state <= clicks; ++state) {
        m_input.postButton(button, true, state);
        m_input.postButton(button, false, state);
    }
}

QRectF MacInputController::desktopBounds() const
{
    const std::vector<DisplayInfo>& displays = this->displays();
    QRectF bounds;
    for (std::size_t i = 0; i < std::min<std::size_t>(displays.size(), kMostDisplays); ++i)
        bounds = bounds.united(displays[i].bounds);
    return bounds;
}

void MacInputController::pressSystemKey(SystemKey key, int times)
{
    for (int i = 0; i < times; ++i)
        m_input.pressSystemKey(key);
}

void MacInputController::move(double dx, double dy, bool dragging)
{
    const QRectF bounds = desktopBounds();
    if (bounds.isNull())
        return; // no display: there is nowhere to move to
    const QPointF from = m_input.pointerLocation();
    const double x = std::min(bounds.right() - 1, std::max(bounds.left(), from.x() + dx));
    const double y = std::min(bounds.bottom() - 1, std::max(bounds.top(), from.y() + dy));
    m_input.movePointer(QPointF(x, y), dragging);
}

void MacInputController::scroll(double dx, double dy)
{
    m_input.scroll(wheelAmount(dy), wheelAmount(dx));
}

std::optional<Completion> MacInputController::drag(InputSource source, bool begin)
{
    m_isDragging = begin;
    return postAction(source, [this, begin] {
        m_input.postButton(MouseButton::left, begin, 1);
        m_buttonHeld = begin;
        if (!begin) {
            m_heldButtonCheck.reset();
        } else if (!m_heldButtonCheck) {
            // Nothing else may come to find that trust has ended while the button is down.
            m_heldButtonCheck = m_timers.every(kHeldButtonTrustCheck, [this] {
                if (!mayPostInput())
                    trustEnded();
            });
        }
    });
}

} // namespace vimo
