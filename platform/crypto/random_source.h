#pragma once

#include <QByteArray>

namespace vimo {

// The system's cryptographically secure random generator. A source that cannot deliver throws
// vimo::Error rather than handing out weak bytes: callers seal and send nothing then.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual QByteArray bytes(qsizetype count) = 0;
};

class SystemRandomSource final : public RandomSource {
public:
    QByteArray bytes(qsizetype count) override;
};

} // namespace vimo
