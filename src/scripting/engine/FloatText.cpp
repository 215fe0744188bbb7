/*
 * Formats a double as text with at most 15 significant digits and trailing zeros dropped.
 * Exponents from -5 to 14 use plain notation, others use d.dddE<exp>, and NaN and infinities get
 * fixed words.
 */
#include "FloatText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Script {

QString floatToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    char buffer[64];
    // %.14e yields 15 significant digits: 1234.5 becomes 1.23450000000000e+03, trimmed below to
    // the digits 12345 with exponent 3.
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    // buffer: [-]d.dddddddddddddde[+-]xx
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(u'e');
    const int exponent = text.mid(e + 1).toInt();
    const bool negative = text.startsWith(u'-');
    QString digits = text.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString result;
    // Plain notation turns 1234.5 into 1234.5, pads 100 to 100 and writes 0.001 as 0.001; 1e20
    // falls to the E form as 1E20.
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            result = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
        } else if (digits.size() <= exponent + 1) {
            result = digits + QString(exponent + 1 - digits.size(), u'0');
        } else {
            result = digits.left(exponent + 1) + QStringLiteral(".") + digits.mid(exponent + 1);
        }
    } else {
        result = digits.left(1);
        if (digits.size() > 1)
            result += u'.' + digits.mid(1);
        result += u'E' + QString::number(exponent);
    }
    return negative ? u'-' + result : result;
}

} // namespace Script
