#include "tests/support/real_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <cstdlib>

namespace vimo::test {

RealInput::RealInput() : m_x(qEnvironmentVariable("DISPLAY"))
{
    QCoreApplication::instance()->installEventFilter(this);
}

::testing::AssertionResult RealInput::pressKey(unsigned long keysym, std::initializer_list<unsigned long> modifiers)
{
    const int expected = m_keyReleases + 1 + int(modifiers.size());
    m_x.pressKey(keysym, modifiers);
    return waitFor(m_keyReleases, expected, "the key");
}

::testing::AssertionResult RealInput::scroll(XWindowId window, const QPoint& at, int clicks)
{
    const int expected = m_wheels + std::abs(clicks);
    const QPoint pointer = m_x.pointerPosition();
    m_x.scroll(window, at, clicks);
    ::testing::AssertionResult taken = waitFor(m_wheels, expected, "the wheel");
    // Back where it was: a window that a later test shows there would take it for a person's.
    m_x.movePointerTo(pointer);
    return taken;
}

::testing::AssertionResult RealInput::waitFor(const int& count, int expected, const char* what)
{
    if (!QTest::qWaitFor([&] { return count >= expected; }))
        return ::testing::AssertionFailure() << what << " never reached a window";
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
}

bool RealInput::eventFilter(QObject* watched, QEvent* event)
{
    // A window takes each one first, before the widget it goes to.
    if (event->spontaneous() && watched->isWindowType()) {
        if (event->type() == QEvent::KeyRelease)
            ++m_keyReleases;
        else if (event->type() == QEvent::Wheel)
            ++m_wheels;
    }
    return false;
}

} // namespace vimo::test
