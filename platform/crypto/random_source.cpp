#include "platform/crypto/random_source.h"

#include "platform/core/error.h"

#include <openssl/rand.h>

namespace vimo {

QByteArray SystemRandomSource::bytes(qsizetype count)
{
    QByteArray result(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(result.data()), int(count)) != 1)
        throw Error(QStringLiteral("The system's random generator failed."));
    return result;
}

} // namespace vimo
