#pragma once

#include <QStringView>

#include <optional>

// Decimal text as the tag model accepts it: optional leading blanks, an optional sign, then
// digits only; the value must fit a signed 32-bit integer. Anything else is not a number.
std::optional<qint32> ParseDecimal(QStringView text);
