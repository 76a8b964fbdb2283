#pragma once

#include "remote/paired_device.h"

#include <QList>

namespace vimo::test {

// count paired phones, "p1"/"Phone 1" onwards, paired a second apart.
inline QList<PairedDevice> phones(int count)
{
    QList<PairedDevice> list;
    for (int i = 1; i <= count; ++i)
        list.append({QStringLiteral("p%1").arg(i), QStringLiteral("Phone %1").arg(i), 700'000'000.0 + i});
    return list;
}

} // namespace vimo::test
