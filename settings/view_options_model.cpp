#include "settings/view_options_model.h"

#include "model/look_keys.h"
#include "platform/defaults/user_defaults.h"
#include "platform/text/localized.h"

namespace vimo {
namespace {

ViewOption option(const char* id, const char16_t* title)
{
    return {QString::fromLatin1(id), localized(title)};
}

} // namespace

const QList<ViewOptionRow>& ViewOptionsModel::rows()
{
    static const QList<ViewOptionRow> rows{
        {QString::fromLatin1(kHomeLayoutKey), localized(u"Card size"), QStringLiteral("tiles"),
            {option("list", u"List"), option("tiles", u"Tiles"), option("mini", u"Mini")}},
        {QString::fromLatin1(kCardStyleKey), localized(u"Card style"), QStringLiteral("glass"),
            {option("glass", u"Glass"), option("soft", u"Soft"), option("outline", u"Outline")}},
        {QString::fromLatin1(kIndicatorKey), localized(u"Battery indicator"), QStringLiteral("ring"),
            {option("ring", u"Ring"), option("square", u"Square"), option("battery", u"Battery"),
                option("bar", u"Bar")}},
    };
    return rows;
}

QString ViewOptionsModel::paletteName(VimoPalette palette)
{
    switch (palette) {
    case VimoPalette::vimo: return localized(u"Vimo");
    case VimoPalette::sunset: return localized(u"Sunset");
    case VimoPalette::ocean: return localized(u"Ocean");
    case VimoPalette::neon: return localized(u"Neon");
    case VimoPalette::pastel: return localized(u"Pastel");
    case VimoPalette::graphite: return localized(u"Graphite");
    }
    return {};
}

bool ViewOptionsModel::isWatchedKey(const QString& key)
{
    return key == QLatin1String(kHomeLayoutKey) || key == QLatin1String(kCardStyleKey)
        || key == QLatin1String(kIndicatorKey) || key == QLatin1String(kPaletteKey);
}

QString ViewOptionsModel::storedText(const ViewOptionRow& row) const
{
    return m_domains.standard().string(row.key).value_or(row.defaultValue);
}

bool ViewOptionsModel::isSelected(const ViewOptionRow& row, const ViewOption& option) const
{
    return storedText(row) == option.id;
}

bool ViewOptionsModel::isSelected(VimoPalette palette) const
{
    return m_domains.standard().string(QLatin1String(kPaletteKey)).value_or(QStringLiteral("vimo"))
        == toString(palette);
}

VimoTheme::StatusStyle ViewOptionsModel::accent() const
{
    return VimoTheme::accent(currentPalette(m_domains));
}

void ViewOptionsModel::choose(const ViewOptionRow& row, const ViewOption& option)
{
    m_domains.standard().setValue(row.key, option.id);
}

void ViewOptionsModel::choose(VimoPalette palette)
{
    m_domains.standard().setValue(QLatin1String(kPaletteKey), toString(palette));
}

} // namespace vimo
