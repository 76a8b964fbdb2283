#pragma once

#include "platform/core/error.h"
#include "platform/crypto/random_source.h"

namespace vimo::test {

// Hands out the scripted bytes in order, then a counting pattern; fails on demand, as a broken
// system generator would.
class FakeRandomSource final : public RandomSource {
public:
    QByteArray script;
    bool fails = false;
    int calls = 0;

    QByteArray bytes(qsizetype count) override
    {
        ++calls;
        if (fails)
            throw Error(QStringLiteral("random generator unavailable"));
        QByteArray result = script.left(count);
        script.remove(0, result.size());
        while (result.size() < count)
            result.append(char(m_next++));
        return result;
    }

private:
    quint8 m_next = 0;
};

} // namespace vimo::test
