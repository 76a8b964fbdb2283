#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

namespace vimo {

enum class NotificationAuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

struct NotificationAction {
    QString identifier;
    QString title;
    bool operator==(const NotificationAction&) const = default;
};

// The actions that every notification of the category offers.
struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;
    bool operator==(const NotificationCategory&) const = default;
};

// A file shown with the notification (an image).
struct NotificationAttachment {
    QString identifier;
    QUrl url;
    bool operator==(const NotificationAttachment&) const = default;
};

struct NotificationContent {
    QString title; // plain text
    QString body;  // plain text
    QString categoryIdentifier;
    QString threadIdentifier;
    QVariantMap userInfo;
    QList<NotificationAttachment> attachments;
    bool operator==(const NotificationContent&) const = default;
};

struct NotificationRequest {
    QString identifier;
    NotificationContent content;
    // Shown this many seconds after it was added; at once without.
    std::optional<double> delaySeconds;
    bool operator==(const NotificationRequest&) const = default;
};

// The user's answer to a notification that this process posted: the action chosen (a category
// action's identifier, or kDefaultAction for a click on the notification itself) and the request
// as it was added.
struct NotificationResponse {
    static constexpr char kDefaultAction[] = "default";

    QString actionIdentifier;
    NotificationRequest request;
    bool operator==(const NotificationResponse&) const = default;
};

// The desktop's notification service. Requests are keyed by identifier: adding one whose
// identifier is shown or pending replaces it. Every call is asynchronous and runs on the main
// thread; responses arrive there too.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() = 0;
    // Asks for the right to post; true when it is granted. Throws vimo::Error when it cannot ask.
    [[nodiscard]] virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Replaces the categories registered before.
    virtual void setCategories(QList<NotificationCategory> categories) = 0;
    // Ends once the request is shown or scheduled; throws vimo::Error when it was not accepted.
    [[nodiscard]] virtual QCoro::Task<void> add(NotificationRequest request) = 0;
    // A new file holding data, for an attachment of a request to this center: readable by the user
    // alone, named prefix + random text + suffix, and deleted once the notification that carries it
    // is closed or replaced, or was not shown. None when it cannot be made.
    virtual std::optional<QUrl> makeAttachmentFile(const QByteArray& data, const QString& prefix, const QString& suffix)
        = 0;
    // False while the service cannot be reached at all (the way to it is gone): nothing can be posted
    // until it is back, whatever the permission says.
    virtual bool canPost() const = 0;

Q_SIGNALS:
    void responseReceived(const vimo::NotificationResponse& response);
    void canPostChanged();
};

} // namespace vimo
