#pragma once

#include "tests/support/x_display_client.h"

#include <gtest/gtest.h>

#include <QObject>

#include <initializer_list>

namespace vimo::test {

// Keys and wheel clicks of this program's own X server (XTest, on $DISPLAY), as a person gives
// them: each call waits until this program's windows have taken them, so what they did is done.
class RealInput final : public QObject {
public:
    RealInput();

    bool isOpen() const { return m_x.isOpen(); }
    const XDisplayClient& x() const { return m_x; }

    // One key pressed and released while the modifiers (key symbols, e.g. XK_Shift_L) are held.
    ::testing::AssertionResult pressKey(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {});
    // Wheel clicks at a point of window (positive: down).
    ::testing::AssertionResult scroll(XWindowId window, const QPoint& at, int clicks);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ::testing::AssertionResult waitFor(const int& count, int expected, const char* what);

    XDisplayClient m_x;
    int m_keyReleases = 0;
    int m_wheels = 0;
};

} // namespace vimo::test
