#pragma once

#include "widget_host/latest_request.h"
#include "widget_host/widget_plugin.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;

namespace vimo {

// Edits one widget's options: a choice list per parameter, in the declared order, and a preview
// snapshot of the widget as it would look. The snapshot is asked for on a worker thread at each
// change; only its drawing happens here.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    struct Preview {
        std::function<WidgetEntryPointer(const WidgetOptions&)> snapshot; // on a worker thread
        std::function<QImage(const WidgetEntryView&)> draw;
    };

    OptionsDialog(
        const WidgetDeclaration& declaration, const WidgetOptions& current, Preview preview, QWidget* parent = nullptr);

    WidgetOptions options() const;

private:
    void refreshPreview();

    std::vector<std::pair<QString, QComboBox*>> m_choices;
    Preview m_preview;
    QLabel* m_previewLabel = nullptr;
    LatestRequest<WidgetEntryPointer> m_snapshots;
};

// A value naming no case of its parameter counts as the parameter's default.
QString optionValue(const WidgetParameter& parameter, const WidgetOptions& options);

} // namespace vimo
