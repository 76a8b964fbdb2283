#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace vimo {

// System dictionaries hold values of any type; each reader takes a value only when it has the
// kind it expects. Booleans and floating-point numbers are not integers here.
std::optional<qint64> integerValue(const QVariant& value);
std::optional<QString> textValue(const QVariant& value);
std::optional<bool> booleanValue(const QVariant& value);

} // namespace vimo
