#include "app/home/home_motion.h"

#include "ui_kit/kit_easing.h"
#include "ui_kit/spring_motion.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace vimo {
namespace {

bool g_animationsEnabled = true;

// A spring never quite arrives; past this it is drawn at rest.
constexpr double kLongestSpringSeconds = 2;
constexpr double kSpringStepSeconds = 1.0 / 240;

int lerp(int from, int to, double progress)
{
    return int(std::lround(from + (to - from) * progress));
}

QRect lerp(const QRect& from, const QRect& to, double progress)
{
    return {lerp(from.x(), to.x(), progress), lerp(from.y(), to.y(), progress),
        std::max(0, lerp(from.width(), to.width(), progress)), std::max(0, lerp(from.height(), to.height(), progress))};
}

QRect collapsed(const QRect& rect)
{
    return {rect.topLeft(), QSize(rect.width(), 0)};
}

} // namespace

QRect partInView(const QWidget& widget, int margin)
{
    QRect part = widget.rect();
    QPoint offset;
    for (const QWidget* piece = &widget; !piece->isWindow() && piece->parentWidget(); piece = piece->parentWidget()) {
        offset += piece->pos();
        part &= QRect(-offset, piece->parentWidget()->size()).adjusted(0, -margin, 0, margin);
    }
    return part;
}

void setWindowAnimationsEnabled(bool enabled)
{
    g_animationsEnabled = enabled;
}

bool windowAnimationsEnabled()
{
    return g_animationsEnabled;
}

Motion Motion::easeInOut(double seconds)
{
    const QEasingCurve curve = easeInOutCurve();
    return {[curve, seconds](
                double t) { return seconds > 0 ? curve.valueForProgress(std::clamp(t / seconds, 0.0, 1.0)) : 1; },
        seconds};
}

Motion Motion::spring(const ReorderSpring& spring)
{
    SpringMotion motion(spring.response, spring.dampingFraction, 0);
    motion.retarget(1, 0);
    double rest = 0;
    while (rest < kLongestSpringSeconds && !motion.isSettled(rest))
        rest += kSpringStepSeconds;
    return {[motion](double t) { return motion.position(t); }, rest};
}

// What a hidden widget looked like, shrinking away from its top.
class GeometryTransition::Picture final : public QWidget {
public:
    Picture(QPixmap image, QWidget* parent) : QWidget(parent), m_image(std::move(image))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_image);
    }

private:
    QPixmap m_image;
};

GeometryTransition::GeometryTransition(QObject* parent) : QAbstractAnimation(parent)
{
}

GeometryTransition::~GeometryTransition()
{
    dropPictures();
}

void GeometryTransition::capture(const std::vector<QWidget*>& widgets, const std::vector<MovingItems*>& lists)
{
    stop();
    dropPictures();
    m_captured.clear();
    for (QWidget* widget : widgets)
        m_captured.push_back({widget, widget->geometry(), widget->isVisible()});
    m_capturedLists.clear();
    for (MovingItems* list : lists) {
        m_capturedLists.push_back(
            {list, list->itemsShown() ? list->itemPlaces(MovingItems::Place::drawn) : std::map<QString, QRect>()});
    }
}

void GeometryTransition::leave(QWidget* widget, QWidget* parent)
{
    if (!windowAnimationsEnabled() || !widget->isVisible() || widget->height() <= 0)
        return;
    // Only the part in view: a long list's picture would take as much memory as the whole list.
    const QRect shown = partInView(*widget);
    if (shown.isEmpty())
        return;
    auto* picture = new Picture(widget->grab(shown), parent);
    picture->setGeometry(QRect(widget->mapTo(parent, shown.topLeft()), shown.size()));
    m_pictures.emplace_back(picture);
}

void GeometryTransition::play(const Motion& motion)
{
    m_tracks.clear();
    for (const Capture& captured : m_captured) {
        if (!captured.widget || !captured.widget->isVisible())
            continue;
        const QRect to = captured.widget->geometry();
        const QRect from = captured.visible ? captured.rect : collapsed(to);
        if (from != to)
            m_tracks.push_back({captured.widget, from, to});
    }
    m_captured.clear();
    m_itemTracks.clear();
    for (const ListCapture& captured : m_capturedLists) {
        if (!captured.list->itemsShown())
            continue;
        const std::map<QString, QRect> resting = captured.list->itemPlaces(MovingItems::Place::resting);
        for (const auto& [name, from] : captured.places) {
            if (const auto to = resting.find(name); to != resting.end() && to->second != from)
                m_itemTracks.push_back({captured.list, name, from, to->second});
        }
    }
    m_capturedLists.clear();
    for (const QPointer<Picture>& picture : m_pictures) {
        if (!picture)
            continue;
        picture->show();
        picture->raise();
        m_tracks.push_back({picture.data(), picture->geometry(), collapsed(picture->geometry()), true});
    }
    const bool animate = windowAnimationsEnabled() && motion.progress && motion.seconds > 0
        && !(m_tracks.empty() && m_itemTracks.empty());
    if (!animate) {
        m_tracks.clear();
        m_itemTracks.clear();
        dropPictures();
        return;
    }
    m_motion = motion;
    m_duration = int(std::ceil(motion.seconds * 1000));
    apply(0);
    start();
}

void GeometryTransition::retarget()
{
    if (state() == Stopped)
        return;
    for (Track& track : m_tracks) {
        if (track.widget && !track.leaving)
            track.to = track.widget->geometry();
    }
    // An item that left its list stops where it is.
    std::map<MovingItems*, std::map<QString, QRect>> resting;
    for (const ItemTrack& track : m_itemTracks) {
        if (!resting.contains(track.list))
            resting.emplace(track.list, track.list->itemPlaces(MovingItems::Place::resting));
    }
    std::erase_if(m_itemTracks, [&resting](ItemTrack& track) {
        const std::map<QString, QRect>& places = resting.at(track.list);
        const auto to = places.find(track.name);
        if (to == places.end())
            return true;
        track.to = to->second;
        return false;
    });
    reapply();
}

void GeometryTransition::reapply()
{
    if (state() != Stopped)
        updateCurrentTime(currentTime());
}

void GeometryTransition::updateCurrentTime(int milliseconds)
{
    apply(milliseconds >= m_duration ? 1 : m_motion.progress(milliseconds / 1000.0));
}

void GeometryTransition::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State)
{
    if (newState == Stopped) {
        m_tracks.clear();
        m_itemTracks.clear();
        dropPictures();
    }
}

void GeometryTransition::apply(double progress)
{
    for (const Track& track : m_tracks) {
        if (track.widget)
            track.widget->setGeometry(lerp(track.from, track.to, progress));
    }
    // After the lists' own moves: a list that changed its size has just laid its items out anew.
    for (const ItemTrack& track : m_itemTracks)
        track.list->placeItem(track.name, lerp(track.from, track.to, progress));
}

void GeometryTransition::dropPictures()
{
    for (const QPointer<Picture>& picture : m_pictures)
        delete picture.data();
    m_pictures.clear();
}

} // namespace vimo
