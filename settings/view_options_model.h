#pragma once

#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QList>
#include <QString>

#include <optional>

namespace vimo {

class UserDefaultsDomains;

// One choice of a segmented setting: the stored text and its label.
struct ViewOption {
    QString id;
    QString title;
};

// One segmented setting of the view options.
struct ViewOptionRow {
    QString key; // standard-defaults key
    QString title;
    QString defaultValue;
    QList<ViewOption> options;
};

// What the view options show and write, read from the standard defaults at each use. Selection is
// exact, case-sensitive equality with the stored text; a missing key reads as its default and is
// never written back; an unknown text selects nothing and is never rewritten.
class ViewOptionsModel {
public:
    explicit ViewOptionsModel(UserDefaultsDomains& domains) : m_domains(domains) { }

    // Card size, card style and battery indicator, in this order.
    static const QList<ViewOptionRow>& rows();
    static QString paletteName(VimoPalette palette);
    static bool isWatchedKey(const QString& key);

    QString storedText(const ViewOptionRow& row) const;
    bool isSelected(const ViewOptionRow& row, const ViewOption& option) const;
    bool isSelected(VimoPalette palette) const;
    // The accent of the stored palette (vimo when it names none).
    VimoTheme::StatusStyle accent() const;

    // Writes at once; writing the text already stored changes nothing.
    void choose(const ViewOptionRow& row, const ViewOption& option);
    void choose(VimoPalette palette);

private:
    UserDefaultsDomains& m_domains;
};

} // namespace vimo
