/*
 * Renders a Delphi-style format string against a list of script values. formatText copies plain
 * characters and, for each % specifier, reads an optional argument index, a left-align flag, a
 * width and a precision, where width and precision may be '*' to take the next integer argument.
 * It then formats the consumed argument by its type letter, using fixed, scientific or general for
 * real numbers, and pads the result to the width. One cursor into the argument list advances with
 * every '*' and every specifier, and an index prefix resets it. A malformed specifier, a missing
 * argument or an argument of the wrong kind throws Exception.
 */
#include "FormatText.h"

#include "FloatText.h"
#include "platform/Exceptions.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>
#include <cstdio>

namespace Script {

namespace {

// Puts a comma before each group of three digits counted from the right. For "1234567", n is 7 and
// commas go before i=1 and i=4, giving "1,234,567". The input must hold only digits; fixed passes
// the integer part of the absolute value.
QString withThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

// Formats the magnitude with the decimals clamped to 0..18, inserts thousands separators into the
// integer part only, and then restores the sign.
QString fixed(double v, int decimals, bool thousands)
{
    char buffer[400];
    // The largest double has 309 integer digits, and at most 18 decimals plus the point are added,
    // so 400 bytes always suffice.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 18), std::fabs(v));
    QString text = QString::fromLatin1(buffer);
    if (thousands) {
        const qsizetype dot = text.indexOf(u'.');
        text = withThousands(dot < 0 ? text : text.left(dot)) + (dot < 0 ? QString() : text.mid(dot));
    }
    // The minus sign is kept only when a nonzero digit survives rounding: -0.001 with 2 decimals
    // gives "0.00", not "-0.00".
    const bool negative = v < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? u'-' + text : text;
}

QString scientific(double v, int precision)
{
    // Precision counts significant digits, so printf is asked for precision-1 digits after the
    // single leading digit.
    precision = std::clamp(precision, 1, 18);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*E", precision - 1, v);
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(u'E');
    const QString mantissa = text.left(e);
    // The exponent is rewritten as a sign plus at least three digits: 1234.5 at precision 3 prints
    // "1.23E+03", which becomes "1.23E+003".
    const int exponent = text.mid(e + 1).toInt();
    const QString digits = QString::number(std::abs(exponent)).rightJustified(3, u'0');
    return mantissa + u'E' + (exponent < 0 ? u'-' : u'+') + digits;
}

QString general(double v, int precision)
{
    // A precision outside 1..15, including the -1 passed when none was given, means 15, and that
    // case goes to floatToText's shortest form.
    if (precision <= 0 || precision > 15)
        precision = 15;
    if (precision == 15)
        return floatToText(v);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, v);
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(u'e');
    // %g's exponent is rewritten as 'E' followed by the plain signed integer: "1.23e+06" becomes
    // "1.23E6" and "1.5e-07" becomes "1.5E-7".
    if (e >= 0) {
        const int exponent = text.mid(e + 1).toInt();
        text = text.left(e) + u'E' + QString::number(exponent);
    }
    return text;
}

} // namespace

QString formatText(const QString &format, const std::vector<Value> &args)
{
    QString out;
    // Index of the next argument to consume; both '*' and the type letter advance it.
    size_t next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            continue;
        }
        const qsizetype start = i;
        auto invalid = [&]() -> Exception {
            return Exception(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
        };
        // A '%' at the very end of the format has no type letter and is rejected.
        if (++i >= n)
            throw invalid();
        if (format.at(i) == u'%') {
            out += u'%';
            continue;
        }
        // Reads either '*' or a run of decimal digits into value and reports whether anything was
        // read. '*' requires the next argument to be an Integer. Digit runs are capped at 100000
        // so that value * 10 cannot overflow.
        auto readNumber = [&](int &value) {
            if (i < n && format.at(i) == u'*') {
                if (next >= args.size() || args[next].vk != VarKind::Integer)
                    throw invalid();
                value = int(args[next++].i);
                ++i;
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && format.at(i).isDigit()) {
                value = std::min(value * 10 + format.at(i).digitValue(), 100000);
                ++i;
                any = true;
            }
            return any;
        };
        int number = 0;
        const qsizetype save = i;
        // Digits followed by ':' are an argument index: "%1:d" moves the cursor to argument 1.
        // Otherwise the position is rewound so the same digits are read again as the width.
        if (readNumber(number) && i < n && format.at(i) == u':') {
            next = size_t(number);
            ++i;
        } else {
            i = save;
        }
        bool left = false;
        if (i < n && format.at(i) == u'-') {
            left = true;
            ++i;
        }
        int width = 0;
        readNumber(width);
        int precision = -1;
        // A '.' with no digits after it means precision 0.
        if (i < n && format.at(i) == u'.') {
            ++i;
            if (!readNumber(precision))
                precision = 0;
        }
        if (i >= n)
            throw invalid();
        const QChar type = format.at(i).toLower();
        Q_UNUSED(start);
        // Each specifier consumes one argument; running out throws.
        if (next >= args.size())
            throw invalid();
        const Value &arg = args[next++];
        QString text;
        const bool isInt = arg.vk == VarKind::Integer;
        const bool isReal = arg.vk == VarKind::Real;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isInt)
                throw invalid();
            std::int64_t v = arg.i;
            // For 'u', a negative value is reinterpreted as its low 32 bits unsigned: -1 prints as
            // 4294967295.
            if (type == u'u' && v < 0)
                v = std::int64_t(std::uint32_t(v));
            // The magnitude is computed in unsigned arithmetic as -(v+1)+1 so that INT64_MIN does
            // not overflow when negated.
            QString digits = QString::number(v < 0 ? -(v + 1) + std::uint64_t(1) : std::uint64_t(v));
            // A precision pads the digits with zeros before the sign is added: -5 with "%.3d"
            // gives "-005".
            if (precision > 0 && digits.size() < precision)
                digits = digits.rightJustified(precision, u'0');
            text = (v < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (!isInt)
                throw invalid();
            // Negative values within 32-bit range are masked to 32 bits (-1 gives "FFFFFFFF").
            // Other values print all 64 bits of two's complement, in upper case.
            text = QString::number(std::uint64_t(arg.i) & (arg.i < 0 && arg.i >= INT32_MIN ? 0xFFFFFFFFull : ~0ull), 16)
                       .toUpper();
            if (precision > 0 && text.size() < precision)
                text = text.rightJustified(precision, u'0');
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            // Only Real arguments pass; Integer arguments are rejected as well.
            if (!isReal && !isInt)
                throw invalid();
            if (isInt)
                throw invalid();
            const double v = arg.d;
            // Default precisions are 15 for 'e' and 2 for 'f', 'n' and 'm'. 'g' passes -1 on to
            // general. 'n' and 'm' are both fixed notation with thousands separators.
            if (type == u'e')
                text = scientific(v, precision < 0 ? 15 : precision);
            else if (type == u'f')
                text = fixed(v, precision < 0 ? 2 : precision, false);
            else if (type == u'g')
                text = general(v, precision);
            else
                text = fixed(v, precision < 0 ? 2 : precision, true);
            break;
        }
        case 's': {
            if (arg.vk == VarKind::String)
                text = arg.s;
            else
                throw invalid();
            // For strings, a precision is a maximum length: "%.3s" of "abcdef" gives "abc".
            if (precision >= 0 && text.size() > precision)
                text.truncate(precision);
            break;
        }
        case 'p':
            // 'p' still consumes an argument but always prints eight zeros.
            text = QStringLiteral("00000000");
            break;
        default:
            throw invalid();
        }
        // Width only pads with spaces, on the right when '-' was given and on the left otherwise.
        // Longer text is never cut.
        if (text.size() < width)
            text = left ? text.leftJustified(width, u' ') : text.rightJustified(width, u' ');
        out += text;
    }
    return out;
}

} // namespace Script
