#include "tests/fakes/cloud_request_gates.h"

#include <QCoroSignal>

namespace vimo::test {

void CloudRequestGates::hold(CloudRequest kind)
{
    m_held.insert(kind, true);
    if (!m_gates[kind])
        m_gates[kind] = std::make_unique<CloudRequestGate>();
}

void CloudRequestGates::holdAfter(CloudRequest kind, int passes)
{
    if (passes <= 0)
        hold(kind);
    else
        m_passesBeforeHold.insert(kind, passes);
}

// Each gate opens once per hold: the waiters resume from the event loop, and a second signal
// queued for the same waiter would reach it after it was gone.
void CloudRequestGates::release()
{
    for (const CloudRequest kind : m_held.keys())
        release(kind);
}

void CloudRequestGates::release(CloudRequest kind)
{
    if (m_held.remove(kind) > 0)
        Q_EMIT m_gates[kind]->opened();
}

QCoro::Task<void> CloudRequestGates::pass(CloudRequest kind)
{
    if (const auto counting = m_passesBeforeHold.find(kind); counting != m_passesBeforeHold.end()) {
        if (--*counting == 0) {
            m_passesBeforeHold.erase(counting);
            hold(kind);
        }
        co_return; // this one still passes
    }
    if (m_held.value(kind)) {
        ++m_waiting;
        co_await qCoro(m_gates[kind].get(), &CloudRequestGate::opened);
        --m_waiting;
    }
}

} // namespace vimo::test
