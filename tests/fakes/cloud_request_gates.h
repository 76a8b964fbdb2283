#pragma once

#include <QMap>
#include <QObject>

#include <QCoroTask>

#include <map>
#include <memory>

namespace vimo::test {

// The requests of a cloud database, by kind.
enum class CloudRequest {
    fetchRecords,
    fetchRecord,
    modifyRecords,
    fetchSubscription,
    saveSubscription,
    accountStatus,
    userRecordName,
    registerForPushes,
};

// Where held requests of one kind wait.
class CloudRequestGate final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// Holds the requests of chosen kinds until released, to put another device's work in the middle
// of one's own.
class CloudRequestGates {
public:
    // Requests of this kind wait from now on until release(), which resumes every waiting one, or
    // release(kind), which resumes those of that kind and keeps the others waiting.
    void hold(CloudRequest kind);
    // Lets the next `passes` requests of this kind through, then holds.
    void holdAfter(CloudRequest kind, int passes);
    void release();
    void release(CloudRequest kind);
    int waitingCount() const { return m_waiting; }

    // Ends at once, or once the kind is released when it is held. Held requests resume from the
    // event loop.
    [[nodiscard]] QCoro::Task<void> pass(CloudRequest kind);

private:
    QMap<CloudRequest, bool> m_held;
    QMap<CloudRequest, int> m_passesBeforeHold;
    std::map<CloudRequest, std::unique_ptr<CloudRequestGate>> m_gates;
    int m_waiting = 0;
};

} // namespace vimo::test
