#include "widget_host/placed_widgets.h"

#include "platform/console/console.h"
#include "platform/core/private_files.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/atomic_save.h"
#include "platform/files/regular_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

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

// The widget, or why the object is none.
std::variant<PlacedWidget, QString> decodeWidget(const QJsonObject& object)
{
    const auto family = enumFromString<WidgetFamily>(object.value(u"family").toString());
    const QString id = object.value(u"id").toString();
    if (!isRecordId(id))
        return QStringLiteral("no usable id");
    if (!family)
        return QStringLiteral("no known family");
    PlacedWidget widget{id, *family, QPoint(object.value(u"x").toInt(), object.value(u"y").toInt()), {}};
    const QJsonObject options = object.value(u"options").toObject();
    for (auto it = options.begin(); it != options.end(); ++it)
        widget.options.insert(it.key(), it.value().toString());
    return widget;
}

std::optional<PlacedWidget> fromJson(const QJsonObject& object)
{
    auto widget = decodeWidget(object);
    if (auto* decoded = std::get_if<PlacedWidget>(&widget))
        return std::move(*decoded);
    return std::nullopt;
}

QJsonObject toJson(const PlacedWidget& widget)
{
    QJsonObject options;
    for (auto it = widget.options.cbegin(); it != widget.options.cend(); ++it)
        options.insert(it.key(), it.value());
    return {{QStringLiteral("id"), widget.id}, {QStringLiteral("family"), toString(widget.family)},
        {QStringLiteral("x"), widget.position.x()}, {QStringLiteral("y"), widget.position.y()},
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

std::variant<PlacedWidget, files::UnreadFile> PlacedWidgetStore::readRecord(const QString& id) const
{
    auto bytes = files::readRegularFile(recordPath(id), kMaxRecordBytes);
    if (auto* unread = std::get_if<files::UnreadFile>(&bytes))
        return std::move(*unread);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(std::get<QByteArray>(bytes), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return files::UnreadFile{false, QStringLiteral("not JSON (%1)").arg(parseError.errorString())};
    if (!document.isObject())
        return files::UnreadFile{false, QStringLiteral("not a JSON object")};
    auto widget = decodeWidget(document.object());
    if (auto* reason = std::get_if<QString>(&widget))
        return files::UnreadFile{false, std::move(*reason)};
    // A record names the widget of its file, or it is not that widget's.
    if (std::get<PlacedWidget>(widget).id != id)
        return files::UnreadFile{false, QStringLiteral("it names another widget")};
    return std::move(std::get<PlacedWidget>(widget));
}

std::optional<PlacedWidget> PlacedWidgetStore::read(const QString& id) const
{
    auto record = readRecord(id);
    if (auto* widget = std::get_if<PlacedWidget>(&record))
        return std::move(*widget);
    return std::nullopt;
}

bool PlacedWidgetStore::write(const PlacedWidget& widget)
{
    if (!isRecordId(widget.id) || !private_files::makeDirectory(m_folder))
        return false;
    return bool(files::saveAtomically(recordPath(widget.id),
        QJsonDocument(toJson(widget)).toJson(QJsonDocument::Compact), private_files::kOwnerOnlyFile));
}

QList<PlacedWidget> PlacedWidgetStore::load() const
{
    QList<PlacedWidget> widgets;
    // Every entry that is not a folder: one that is no regular file is named below, not passed over.
    const QStringList names = QDir(m_folder).entryList(
        {QStringLiteral("*") + QLatin1StringView(kSuffix)}, QDir::Files | QDir::System, QDir::Name);
    for (const QString& name : names) {
        auto record = readRecord(name.chopped(int(qstrlen(kSuffix))));
        if (auto* widget = std::get_if<PlacedWidget>(&record))
            widgets.append(std::move(*widget));
        else
            console::warning("widget",
                QStringLiteral("Left out the widget file %1: %2")
                    .arg(QDir(m_folder).filePath(name), std::get<files::UnreadFile>(record).reason));
    }
    return widgets;
}

bool PlacedWidgetStore::add(const PlacedWidget& widget)
{
    return write(widget);
}

PlacedWidgetStore::Change PlacedWidgetStore::update(const QString& id, const std::function<void(PlacedWidget&)>& change)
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
