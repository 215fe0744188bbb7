#pragma once

#include <QString>

namespace Script {

// FloatToStr: 15 significant digits in the shortest form, "." as separator; fixed notation for
// 1E-5 <= |x| < 1E15, else scientific ("1E20", "1.5E-6").
QString floatToText(double value);

} // namespace Script
