#include "widget_host/placed_widgets.h"

#include "platform/defaults/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vimo {

PlacedWidgetStore::PlacedWidgetStore(UserDefaults& domain) : m_domain(domain)
{
}

QList<PlacedWidget> PlacedWidgetStore::load() const
{
    const QJsonArray stored = QJsonDocument::fromJson(m_domain.data(QString::fromLatin1(kKey)).value_or(QByteArray())).array();
    QList<PlacedWidget> widgets;
    for (const QJsonValue item : stored) {
        const QJsonObject object = item.toObject();
        const auto family = enumFromString<WidgetFamily>(object.value(u"family").toString());
        const QString id = object.value(u"id").toString();
        if (!family || id.isEmpty())
            continue;
        PlacedWidget widget{id, *family, QPoint(object.value(u"x").toInt(), object.value(u"y").toInt()), {}};
        const QJsonObject options = object.value(u"options").toObject();
        for (auto it = options.begin(); it != options.end(); ++it)
            widget.options.insert(it.key(), it.value().toString());
        widgets.append(widget);
    }
    return widgets;
}

bool PlacedWidgetStore::save(const QList<PlacedWidget>& widgets)
{
    QJsonArray stored;
    for (const PlacedWidget& widget : widgets) {
        QJsonObject options;
        for (auto it = widget.options.cbegin(); it != widget.options.cend(); ++it)
            options.insert(it.key(), it.value());
        stored.append(QJsonObject{{QStringLiteral("id"), widget.id},
                                  {QStringLiteral("family"), toString(widget.family)},
                                  {QStringLiteral("x"), widget.position.x()},
                                  {QStringLiteral("y"), widget.position.y()},
                                  {QStringLiteral("options"), options}});
    }
    return m_domain.setValue(QString::fromLatin1(kKey), QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

} // namespace vimo
