#include "app/home/mac_home_window.h"

#include "app/home/mac_home_view.h"

#include <QCloseEvent>
#include <QScreen>

#include <algorithm>

namespace vimo {
namespace {

constexpr QSize kMinimumSize(520, 520);
constexpr QSize kPreferredSize(720, 820);

} // namespace

QSize firstWindowSize(const QRect& available)
{
    if (!available.isValid())
        return kPreferredSize;
    return kPreferredSize.boundedTo(available.size()).expandedTo(kMinimumSize);
}

MacHomeWindow::MacHomeWindow(std::function<MacHomeView*()> makeContent, QWidget* parent)
    : QWidget(parent), m_makeContent(std::move(makeContent))
{
    setMinimumSize(kMinimumSize);
    resize(kPreferredSize);
    setWindowTitle(QString());
    setFocusPolicy(Qt::NoFocus);
}

MacHomeView* MacHomeWindow::content() const
{
    return m_content;
}

void MacHomeWindow::present()
{
    // The first size fits the screen it opens on; later the user's size stays.
    if (!std::exchange(m_sized, true)) {
        if (const QScreen* shownOn = screen())
            resize(firstWindowSize(shownOn->availableGeometry()));
    }
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MacHomeWindow::showEvent(QShowEvent* event)
{
    if (!m_content && m_makeContent) {
        m_content = m_makeContent();
        m_content->setParent(this);
        m_content->setGeometry(rect());
        m_content->show();
        Q_EMIT contentMade(m_content);
    }
    QWidget::showEvent(event);
}

void MacHomeWindow::closeEvent(QCloseEvent* event)
{
    // The process stays; the next opening starts with fresh view state.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    event->accept();
}

void MacHomeWindow::resizeEvent(QResizeEvent*)
{
    if (m_content)
        m_content->setGeometry(rect());
}

} // namespace vimo
