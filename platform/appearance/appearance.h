#pragma once

#include <QObject>

namespace vimo {

// Which of its two looks a themed colour takes. Painters get it as a parameter, so a view that
// forces its own look (the widget, the on-screen display, the notification badge) just passes it.
enum class ColorScheme { light, dark };

// The desktop's current light or dark preference.
class Appearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ColorScheme colorScheme() const = 0;

Q_SIGNALS:
    // Fired only when colorScheme() gives another answer than before.
    void colorSchemeChanged();
};

} // namespace vimo
