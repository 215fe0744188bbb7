#pragma once

#include "Value.h"

#include <QString>

#include <vector>

namespace Script {

// Delphi's Format with fixed settings ("." decimal, "," thousands): %[index:][-][width][.prec]type
// with the types d u x e f g n m s p and %%. `args` are Variants. Throws Exception
// ("Format '%s' invalid or incompatible with argument") on a bad specifier or argument.
QString formatText(const QString &format, const std::vector<Value> &args);

} // namespace Script
