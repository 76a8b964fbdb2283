#include "widget_host/options_dialog.h"

#include "platform/text/localized.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace vimo {

QString optionValue(const WidgetParameter& parameter, const WidgetOptions& options)
{
    const QString stored = options.value(parameter.key);
    for (const WidgetParameterCase& option : parameter.cases) {
        if (option.rawValue == stored)
            return stored;
    }
    return parameter.defaultValue;
}

OptionsDialog::OptionsDialog(
    const WidgetDeclaration& declaration, const WidgetOptions& current, Preview preview, QWidget* parent)
    : QDialog(parent), m_preview(std::move(preview)), m_snapshots(*this, [this](const WidgetEntryPointer& entry) {
          if (entry && m_preview.draw)
              m_previewLabel->setPixmap(QPixmap::fromImage(m_preview.draw(*entry)));
      })
{
    setWindowTitle(declaration.intentTitle);
    auto* layout = new QVBoxLayout(this);
    m_previewLabel = new QLabel(this);
    m_previewLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_previewLabel);
    auto* form = new QFormLayout;
    for (const WidgetParameter& parameter : declaration.parameters) {
        auto* choice = new QComboBox(this);
        for (const WidgetParameterCase& option : parameter.cases)
            choice->addItem(option.displayName, option.rawValue);
        choice->setCurrentIndex(std::max(0, choice->findData(optionValue(parameter, current))));
        connect(choice, &QComboBox::currentIndexChanged, this, &OptionsDialog::refreshPreview);
        form->addRow(parameter.title, choice);
        m_choices.emplace_back(parameter.key, choice);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    refreshPreview();
}

WidgetOptions OptionsDialog::options() const
{
    WidgetOptions result;
    for (const auto& [key, choice] : m_choices)
        result.insert(key, choice->currentData().toString());
    return result;
}

void OptionsDialog::refreshPreview()
{
    if (!m_preview.snapshot)
        return;
    m_snapshots.ask([snapshot = m_preview.snapshot, options = options()] { return snapshot(options); });
}

} // namespace vimo
