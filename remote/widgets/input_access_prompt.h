#pragma once

#include <QPointer>

class QDialog;
class QPushButton;

namespace vimo {

class Appearance;
class InputConsentFile;

// The dialog that asks the user to let the remote control make keys and pointer events. It is
// never modal and never waits (it may be opened from inside a frame handler, where a nested
// event loop would re-enter the session); one dialog at a time; no default button, so no stray
// Return grants. Only a click on "Allow" grants. It is drawn in the window's colours of the
// appearance, and follows a change while it is shown.
class InputAccessPrompt {
public:
    InputAccessPrompt(InputConsentFile& consent, Appearance& appearance) : m_consent(consent), m_appearance(appearance)
    {
    }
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
    Appearance& m_appearance;
    QPointer<QDialog> m_dialog;
    QPointer<QPushButton> m_allow;
};

} // namespace vimo
