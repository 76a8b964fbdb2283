#pragma once

#include <QFileSystemWatcher>
#include <QObject>

#include <memory>
#include <optional>

namespace vimo {

class TimerHandle;
class Timers;

// Watches the App Group folder for the application's reload stamp. The folder, not the file, is
// watched: the stamp is replaced on every write, and a replaced file loses its watch. A missing
// folder is waited for through its parent and never made here. Changes are gathered for 250 ms
// (one sync writes twice), then reloadRequested fires once, and only if the stamp's content
// changed since it was last read.
class ReloadWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr double kDebounce = 0.25;
    static constexpr char kStampFileName[] = "widget-reload.stamp";
    // The application writes a number of milliseconds and a line break.
    static constexpr qint64 kMaxStampBytes = 256;

    ReloadWatcher(QString appGroupDirectory, Timers& timers, QObject* parent = nullptr);
    ~ReloadWatcher() override;

    // For tests and for watchers that miss an event: as if the folder had changed.
    void folderChanged();

Q_SIGNALS:
    void reloadRequested();

private:
    void watch();
    void settle();
    std::optional<QByteArray> readStamp() const;

    QString m_directory;
    Timers& m_timers;
    QFileSystemWatcher m_watcher;
    std::unique_ptr<TimerHandle> m_debounce;
    std::optional<QByteArray> m_lastStamp;
};

} // namespace vimo
