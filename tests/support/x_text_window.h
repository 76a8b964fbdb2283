#pragma once

#include <QString>

// Xlib's types by their own names: its macros must not come before Qt's headers.
struct _XDisplay;
struct _XIM;
struct _XIC;
union _XEvent;

namespace vimo::test {

// A window covering the screen that has the keyboard focus and turns a key into text as every X
// program does: when it reads the key, with the key map and input context of that moment.
class XTextWindow {
public:
    // eventMask: what the window hears besides its exposure (Xlib's event masks).
    XTextWindow(const QString& displayName, long eventMask);
    ~XTextWindow();
    XTextWindow(const XTextWindow&) = delete;
    XTextWindow& operator=(const XTextWindow&) = delete;

    bool isReady() const { return m_context != nullptr; }
    _XDisplay* display() const { return m_display; }

    // The text a key press event types.
    QString text(_XEvent& press) const;

private:
    _XDisplay* m_display;
    unsigned long m_window = 0;
    _XIM* m_method = nullptr;
    _XIC* m_context = nullptr;
};

} // namespace vimo::test
