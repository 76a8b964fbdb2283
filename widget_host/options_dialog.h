#pragma once

#include "widget_host/widget_plugin.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;

namespace vimo {

// Edits one widget's options: a choice list per parameter, in the declared order, and a preview
// snapshot of the widget as it would look.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    using Preview = std::function<QImage(const WidgetOptions&)>;

    OptionsDialog(const WidgetDeclaration& declaration, const WidgetOptions& current, Preview preview,
                  QWidget* parent = nullptr);

    WidgetOptions options() const;

private:
    void refreshPreview();

    std::vector<std::pair<QString, QComboBox*>> m_choices;
    Preview m_preview;
    QLabel* m_previewLabel = nullptr;
};

// A value naming no case of its parameter counts as the parameter's default.
QString optionValue(const WidgetParameter& parameter, const WidgetOptions& options);

} // namespace vimo
