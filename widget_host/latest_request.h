#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <optional>

namespace vimo {

// One kind of request run on the thread pool, one at a time, its answer handed over on the
// owner's thread. Asked again while one runs, it runs the newest question once that returns and
// hands over only the newest answer, so a stale answer never replaces a fresh one and the GUI
// thread never waits.
template <typename Answer> class LatestRequest {
public:
    using Question = std::function<Answer()>;
    using Answered = std::function<void(Answer)>;

    // owner: the object whose thread gets the answers; it owns the watchers and outlives this.
    LatestRequest(QObject& owner, Answered answered) : m_owner(owner), m_answered(std::move(answered)) { }

    void ask(Question question)
    {
        m_pending = std::move(question);
        if (!m_inFlight)
            start();
    }

    bool isAsking() const { return m_inFlight; }

private:
    void start()
    {
        m_inFlight = true;
        Question question = std::move(*m_pending);
        m_pending.reset();
        auto* watcher = new QFutureWatcher<Answer>(&m_owner);
        QObject::connect(watcher, &QFutureWatcher<Answer>::finished, watcher, [this, watcher] {
            watcher->deleteLater();
            m_inFlight = false;
            if (m_pending) {
                start();
                return;
            }
            m_answered(watcher->result());
        });
        watcher->setFuture(QtConcurrent::run(std::move(question)));
    }

    QObject& m_owner;
    Answered m_answered;
    std::optional<Question> m_pending;
    bool m_inFlight = false;
};

} // namespace vimo
