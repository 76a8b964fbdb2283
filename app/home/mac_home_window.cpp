#include "app/home/mac_home_window.h"

#include "app/home/mac_home_view.h"

#include <QCloseEvent>

namespace vimo {

MacHomeWindow::MacHomeWindow(std::function<MacHomeView*()> makeContent, QWidget* parent)
    : QWidget(parent), m_makeContent(std::move(makeContent))
{
    setMinimumSize(520, 520);
    resize(720, 820);
    setWindowTitle(QString());
    setFocusPolicy(Qt::NoFocus);
}

void MacHomeWindow::present()
{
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
