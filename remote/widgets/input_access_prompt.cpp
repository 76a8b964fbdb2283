#include "remote/widgets/input_access_prompt.h"

#include "platform/input_trust/input_consent_file.h"
#include "platform/text/localized.h"
#include "ui_kit/widgets/kit_palette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vimo {
namespace {

QPushButton* addButton(QHBoxLayout& row, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    button->setDefault(false);
    row.addWidget(button);
    return button;
}

} // namespace

InputAccessPrompt::~InputAccessPrompt()
{
    delete m_dialog;
}

void InputAccessPrompt::open()
{
    if (m_dialog) {
        m_dialog->show();
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    followAppearance(*dialog, m_appearance);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setWindowTitle(localized(u"Vimo Link"));
    auto* message
        = new QLabel(localized(u"Allow Vimo Link to control this computer? A paired phone can then press keys, "
                               u"type text and move the pointer."));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* deny = addButton(*buttons, localized(u"Don’t Allow"));
    QPushButton* allow = addButton(*buttons, localized(u"Allow"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(message);
    layout->addLayout(buttons);

    QObject::connect(deny, &QPushButton::clicked, dialog, &QDialog::close);
    QObject::connect(allow, &QPushButton::clicked, dialog, [this, dialog] {
        m_consent.grant();
        dialog->close();
    });
    m_dialog = dialog;
    m_allow = allow;
    dialog->show();
}

} // namespace vimo
