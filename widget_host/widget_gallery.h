#pragma once

#include "widget_host/desktop_placement.h"
#include "widget_host/widget_plugin.h"

#include <QWidget>

#include <map>

class QLabel;

namespace vimo {

// The window that adds widgets: a preview of each family with its "Add Widget" button, wrapped
// into rows and scaled so that the whole window fits the available area of its screen.
class WidgetGallery : public QWidget {
    Q_OBJECT
public:
    WidgetGallery(const WidgetDeclaration& declaration, QRect available);

    // The scale the previews are shown at (1 when they fit at their own size).
    qreal previewScale() const { return m_arrangement.scale; }
    // Shows image, drawn at previewScale() times the device pixel ratio, as family's preview.
    void setPreview(WidgetFamily family, const QImage& image);

Q_SIGNALS:
    void addRequested(vimo::WidgetFamily family);
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    GalleryArrangement m_arrangement;
    std::map<WidgetFamily, QLabel*> m_previews;
};

} // namespace vimo
