#pragma once

#include <QString>

namespace vimo {

// The desktop's clipboard. What it does with the text is not reported.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Replaces whatever the clipboard held with text.
    virtual void setText(const QString& text) = 0;
};

class ClipboardPasteboard final : public Pasteboard {
public:
    void setText(const QString& text) override;
};

} // namespace vimo
