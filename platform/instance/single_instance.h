#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace vimo {

// One running application per preferences folder. The first launch takes a lock and listens on a
// local socket, both in a folder only this user can enter; a later launch asks it to show its
// window and ends. A killed instance leaves a stale lock and socket, which the next launch replaces.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        primary,    // this process is the one instance; activationRequested() reports later launches
        handedOver, // another instance answered and shows its window: exit 0
        failed,     // another instance holds the lock but did not answer (see errorText())
    };

    // A request is one short line; a client that sends more, or takes longer, is dropped.
    static constexpr qint64 kRequestLimit = 4096;
    static constexpr std::chrono::milliseconds kRequestTimeLimit{3000};

    // runtimeFolder: a folder of mode 0700 (normally $XDG_RUNTIME_DIR); key: what makes two
    // launches the same instance (normally the preferences folder's path).
    SingleInstance(QString runtimeFolder, const QString& key, QObject* parent = nullptr,
        std::chrono::milliseconds requestTimeLimit = kRequestTimeLimit);
    ~SingleInstance() override;

    // For this user and the preferences folder of this build.
    static std::unique_ptr<SingleInstance> forThisUser();

    Claim claim(std::chrono::milliseconds answerLimit = std::chrono::seconds(3));
    QString errorText() const { return m_errorText; }
    QString socketPath() const;

Q_SIGNALS:
    void activationRequested();

private:
    Claim askRunningInstance(std::chrono::milliseconds answerLimit);
    void answer();
    void serve(QLocalSocket* connection);

    QString m_folder;
    QString m_name;
    QLockFile m_lock;
    QLocalServer m_server;
    QString m_errorText;
    std::chrono::milliseconds m_requestTimeLimit;
};

} // namespace vimo
