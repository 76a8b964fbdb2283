#include "widget_host/placed_widgets.h"

#include "platform/core/private_files.h"
#include "platform/defaults/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace vimo {
namespace {

constexpr char kSuffix[] = ".json";
// A record is far smaller; anything larger is not ours.
constexpr qint64 kMaxRecordBytes = 64 * 1024;

// Ids become file names: only the characters of the ids the host makes.
bool isRecordId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

std::optional<PlacedWidget> fromJson(const QJsonObject& object)
{
    const auto family = enumFromString<WidgetFamily>(object.value(u"family").toString());
    const QString id = object.value(u"id").toString();
    if (!family || !isRecordId(id))
        return std::nullopt;
    PlacedWidget widget{id, *family, QPoint(object.value(u"x").toInt(), object.value(u"y").toInt()), {}};
    const QJsonObject options = object.value(u"options").toObject();
    for (auto it = options.begin(); it != options.end(); ++it)
        widget.options.insert(it.key(), it.value().toString());
    return widget;
}

QJsonObject toJson(const PlacedWidget& widget)
{
    QJsonObject options;
    for (auto it = widget.options.cbegin(); it != widget.options.cend(); ++it)
        options.insert(it.key(), it.value());
    return {{QStringLiteral("id"), widget.id},
            {QStringLiteral("family"), toString(widget.family)},
            {QStringLiteral("x"), widget.position.x()},
            {QStringLiteral("y"), widget.position.y()},
            {QStringLiteral("options"), options}};
}

} // namespace

PlacedWidgetStore::PlacedWidgetStore(QString folder) : m_folder(std::move(folder))
{
}

QString PlacedWidgetStore::recordPath(const QString& id) const
{
    return QDir(m_folder).filePath(id + QLatin1StringView(kSuffix));
}

std::optional<PlacedWidget> PlacedWidgetStore::read(const QString& id) const
{
    QFile file(recordPath(id));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordBytes)
        return std::nullopt;
    auto widget = fromJson(QJsonDocument::fromJson(file.readAll()).object());
    // A record names the widget of its file, or it is not that widget's.
    if (!widget || widget->id != id)
        return std::nullopt;
    return widget;
}

bool PlacedWidgetStore::write(const PlacedWidget& widget)
{
    if (!isRecordId(widget.id) || !private_files::makeDirectory(m_folder))
        return false;
    QSaveFile file(recordPath(widget.id));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(private_files::kOwnerOnlyFile);
    file.write(QJsonDocument(toJson(widget)).toJson(QJsonDocument::Compact));
    return file.commit();
}

QList<PlacedWidget> PlacedWidgetStore::load() const
{
    QList<PlacedWidget> widgets;
    const QStringList names = QDir(m_folder).entryList({QStringLiteral("*") + QLatin1StringView(kSuffix)},
                                                       QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (auto widget = read(name.chopped(int(qstrlen(kSuffix)))))
            widgets.append(*widget);
    }
    return widgets;
}

bool PlacedWidgetStore::add(const PlacedWidget& widget)
{
    return write(widget);
}

PlacedWidgetStore::Change PlacedWidgetStore::update(const QString& id,
                                                    const std::function<void(PlacedWidget&)>& change)
{
    std::optional<PlacedWidget> stored = read(id);
    if (!stored)
        return Change::gone;
    change(*stored);
    stored->id = id;
    return write(*stored) ? Change::stored : Change::failed;
}

bool PlacedWidgetStore::remove(const QString& id)
{
    return isRecordId(id) && (QFile::remove(recordPath(id)) || !QFile::exists(recordPath(id)));
}

void PlacedWidgetStore::adoptList(UserDefaults& domain)
{
    const QString key = QString::fromLatin1(kOldListKey);
    const auto list = domain.data(key);
    if (!list)
        return;
    bool adopted = true;
    for (const QJsonValue item : QJsonDocument::fromJson(*list).array()) {
        const auto widget = fromJson(item.toObject());
        if (widget && !read(widget->id))
            adopted = write(*widget) && adopted;
    }
    if (adopted)
        domain.removeValue(key);
}

} // namespace vimo
