#include "widget_host/widget_gallery.h"

#include "platform/text/localized.h"
#include "widget_host/widget_geometry.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace vimo {

WidgetGallery::WidgetGallery(const WidgetDeclaration& declaration, QRect available)
{
    setWindowTitle(declaration.displayName);
    const GalleryMetrics metrics;
    std::vector<QSize> sizes;
    for (const WidgetFamily family : declaration.families)
        sizes.push_back(widgetFamilySize(family));
    m_arrangement = arrangeGallery(sizes, available.size(), metrics);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(metrics.spacing);
    auto* description = new QLabel(declaration.description);
    description->setWordWrap(true);
    layout->addWidget(description);
    QHBoxLayout* row = nullptr;
    int rowIndex = -1;
    for (std::size_t i = 0; i < declaration.families.size(); ++i) {
        const WidgetFamily family = declaration.families[i];
        if (m_arrangement.rowOf[i] != rowIndex) {
            rowIndex = m_arrangement.rowOf[i];
            row = new QHBoxLayout;
            row->setSpacing(metrics.spacing);
            layout->addLayout(row);
        }
        auto* cell = new QVBoxLayout;
        auto* preview = new QLabel;
        const QSize size = widgetFamilySize(family);
        preview->setFixedSize(
            int(std::ceil(size.width() * m_arrangement.scale)), int(std::ceil(size.height() * m_arrangement.scale)));
        cell->addWidget(preview, 0, Qt::AlignBottom | Qt::AlignHCenter);
        auto* add = new QPushButton(localized(u"Add Widget"));
        connect(add, &QPushButton::clicked, this, [this, family] { Q_EMIT addRequested(family); });
        cell->addWidget(add, 0, Qt::AlignHCenter);
        row->addLayout(cell);
        m_previews.emplace(family, preview);
    }
    layout->addStretch();
    adjustSize();
    QRect frame(QPoint(), size().boundedTo(available.size()));
    frame.moveCenter(available.center());
    move(frame.topLeft());
}

void WidgetGallery::setPreview(WidgetFamily family, const QImage& image)
{
    if (const auto it = m_previews.find(family); it != m_previews.end())
        it->second->setPixmap(QPixmap::fromImage(image));
}

void WidgetGallery::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace vimo
