#pragma once

#include <QPointer>

class QDialog;
class QPushButton;

namespace vimo {

class InputConsentFile;

// The dialog that asks the user to let the remote control make keys and pointer events. It is
// never modal and never waits (it may be opened from inside a frame handler, where a nested
// event loop would re-enter the session); one dialog at a time; no default button, so no stray
// Return grants. Only a click on "Allow" grants.
class InputAccessPrompt {
public:
    explicit InputAccessPrompt(InputConsentFile& consent) : m_consent(consent) { }
    ~InputAccessPrompt();
    InputAccessPrompt(const InputAccessPrompt&) = delete;
    InputAccessPrompt& operator=(const InputAccessPrompt&) = delete;

    // Shows the dialog, or brings the one already shown forward.
    void open();

    // The dialog while it exists, for tests.
    QDialog* dialog() const { return m_dialog; }
    QPushButton* allowButton() const { return m_allow; }

private:
    InputConsentFile& m_consent;
    QPointer<QDialog> m_dialog;
    QPointer<QPushButton> m_allow;
};

} // namespace vimo
