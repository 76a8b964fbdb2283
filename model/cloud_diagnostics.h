#pragma once

#include <QString>

#include <optional>

namespace vimo {

// What the cloud sync looks like from here: the account, the user and container, this device's
// id, the last counts and the first failure met. Texts are "unknown" or "none" until known.
struct CloudDiagnostics {
    QString accountStatus = QStringLiteral("unknown");
    QString userRecordName = QStringLiteral("unknown");
    QString containerIdentifier;
    QString localDeviceID;
    QString lastUploadedRecordName = QStringLiteral("none");
    qint64 lastFetchRecordCount = 0;
    qint64 lastDirectoryCount = 0;
    QString lastError = QStringLiteral("none");

    // The value shown before any diagnostics were made; the device id "unknown" while this
    // computer's id is not known.
    static CloudDiagnostics placeholder(QString containerIdentifier, std::optional<QString> localDeviceID);

    QString shortUserRecordName() const { return shortForm(userRecordName); }
    QString shortLocalDeviceID() const { return shortForm(localDeviceID); }

    // Under 13 user-perceived characters the text itself; otherwise its first 6, "..." and its
    // last 4.
    static QString shortForm(const QString& text);

    bool operator==(const CloudDiagnostics&) const = default;
};

} // namespace vimo
