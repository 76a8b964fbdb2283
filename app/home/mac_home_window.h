#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace vimo {

class MacHomeView;

// The size the window first opens at on a screen whose free area (without panels) is available:
// 720 × 820, cut to that area, never below the window's minimum of 520 × 520.
QSize firstWindowSize(const QRect& available);

// The application's one window, at least 520 × 520, titled by the application's display name. Its
// content is made each time it opens and destroyed when it closes; closing never quits.
class MacHomeWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MacHomeWindow(std::function<MacHomeView*()> makeContent, QWidget* parent = nullptr);

    MacHomeView* content() const;
    // Shows the window (again) and brings it to the front: a second launch and the reopen path.
    void present();

Q_SIGNALS:
    void contentMade(vimo::MacHomeView* content);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<MacHomeView*()> m_makeContent;
    QPointer<MacHomeView> m_content;
    bool m_sized = false;
};

} // namespace vimo
