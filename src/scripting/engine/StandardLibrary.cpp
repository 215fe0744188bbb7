/*
 * Registers the built-in routines of the script language. Installer declares each routine from its
 * Pascal header and binds a lambda under the name taken from that header, both in one step. The
 * lambdas read arguments through HostCall and write var parameters back through c.arg(i). They
 * report failures as EConvertError, as a RuntimeError or through a raised ErrorKind. The helpers
 * above the installer hold text work that is shared or hot: integer parsing, blank trimming, ASCII
 * case folding, substring search and decimal output.
 */
#include "StandardLibrary.h"

#include "DateTimeText.h"
#include "ExprNodes.h"
#include "FloatText.h"
#include "FormatText.h"
#include "ValueOps.h"
#include "platform/Exceptions.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Script {

namespace {

class Installer
{
public:
    Installer(Declarations &d, Bindings &b)
        : m_d(d)
        , m_b(b)
    { }
    // The expression takes the first word after procedure or function, ignoring case, so "function
    // IntToStr(I: Int64): string" is bound under IntToStr; the declaration text itself is added
    // unchanged.
    void operator()(const char *declaration, HostFunction f)
    {
        // Static, so the pattern is compiled once for all routines.
        static const QRegularExpression nameOf(
            QStringLiteral("^\\s*(?:procedure|function)\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
        const QString text = QString::fromLatin1(declaration);
        m_d.addRoutine(text);
        m_b.bind(nameOf.match(text).captured(1), std::move(f));
    }

private:
    Declarations &m_d;
    Bindings &m_b;
};

// Integer text as StrToInt reads it: blanks (anything up to #32) around it, a sign, then decimal
// digits or `$`/`0x` and hexadecimal digits; nothing else. A 32-bit result takes text up to
// 4294967295 (or $FFFFFFFF) and wraps it into an Integer, as Delphi does.
bool parseInteger(const QString &text, std::int64_t &value, bool wide)
{
    // Blanks are trimmed from both ends first, so " 12 " parses but "1 2" fails at the inner
    // blank.
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= ' ')
        ++b;
    while (e > b && text.at(e - 1).unicode() <= ' ')
        --e;
    bool negative = false;
    if (b < e && (text.at(b) == u'-' || text.at(b) == u'+')) {
        negative = text.at(b) == u'-';
        ++b;
    }
    // "$" switches to hexadecimal at once, but "0x" does so only when more text follows it. A bare
    // "0x" has a length of 2, so it stays decimal and fails at the x.
    unsigned base = 10;
    if (b < e && text.at(b) == u'$') {
        base = 16;
        ++b;
    } else if (e - b > 2 && text.at(b) == u'0' && (text.at(b + 1) == u'x' || text.at(b + 1) == u'X')) {
        base = 16;
        b += 2;
    }
    // Text with no digits left, such as "-" or "$", is rejected.
    if (b == e)
        return false;
    // The limit is the largest magnitude the sign allows. A negative 32-bit value may reach
    // 0x80000000, and a positive one 0xFFFFFFFF, so that "$FFFFFFFF" is accepted and then wraps.
    const std::uint64_t limit = wide ? (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)
                                     : (negative ? 0x80000000ull : 0xFFFFFFFFull);
    std::uint64_t magnitude = 0;
    for (; b < e; ++b) {
        const char16_t c = text.at(b).unicode();
        unsigned digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        // The check runs before multiplying, so the unsigned magnitude never passes the limit.
        // With base 10 and limit 0xFFFFFFFF, "4294967295" passes. "4294967296" fails at its last
        // digit, because 429496729 > (4294967295 - 6) / 10 = 429496728.
        if (magnitude > (limit - digit) / base)
            return false;
        magnitude = magnitude * base + digit;
    }
    // Negation is done in unsigned arithmetic, so a magnitude of 0x8000000000000000 becomes
    // INT64_MIN without signed overflow.
    value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    // For Integer results the low 32 bits are reinterpreted: "$FFFFFFFF" gives -1, and
    // "-2147483648" stays -2147483648.
    if (!wide)
        value = std::int32_t(std::uint32_t(value));
    return true;
}

// Strips code units up to and including the space, the same blanks parseInteger skips, from the
// chosen ends.
QString trimmed(const QString &s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && s.at(b).unicode() <= ' ')
            ++b;
    if (right)
        while (e > b && s.at(e - 1).unicode() <= ' ')
            --e;
    return s.mid(b, e - b);
}

// Folds only ASCII letters, so UpperCase, LowerCase and CompareText leave letters such as é
// unchanged. The Ansi variants below use QString's Unicode mapping instead.
QString asciiCase(QString s, bool upper)
{
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (upper && u >= 'a' && u <= 'z')
            c = QChar(char16_t(u - 32));
        else if (!upper && u >= 'A' && u <= 'Z')
            c = QChar(char16_t(u + 32));
    }
    return s;
}

[[noreturn]] void convertError(const QString &text, const char *what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1StringView(what)));
}

// Copies the items out of an array value; a value with no heap data gives an empty vector.
std::vector<Value> arrayItems(const Value &v)
{
    if (auto *data = static_cast<ArrayData *>(v.h.get()))
        return data->items;
    return {};
}

// Returns the index of the last character of path found in delimiters, or -1, so callers can add 1
// to get the start of what follows.
qsizetype lastDelimiter(const QString &path, const QString &delimiters)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (delimiters.contains(path.at(i)))
            return i;
    return -1;
}

// Pos on long texts is a hot spot of string scripts. Short needles over text with few distinct
// characters (digits and separators) defeat skip tables, so candidates are filtered eight positions
// at a time on two units of the needle: the first, and the last one that differs from it.
qsizetype findText(const QString &text, const QString &pattern)
{
    // An empty or too-long pattern never matches, and a single-unit pattern is left to
    // QString::indexOf.
    const qsizetype m = pattern.size(), n = text.size();
    if (m == 0 || m > n)
        return -1;
    if (m == 1)
        return text.indexOf(pattern.at(0));
    const char16_t *p = reinterpret_cast<const char16_t *>(pattern.constData());
    const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
    // k picks the last pattern unit that differs from the first, falling back to 1 when all units
    // are equal: for "aab" k is 2, for "aaa" it is 1. Testing p[0] and p[k] together rejects most
    // candidates before the full comparison.
    qsizetype k = m - 1;
    while (k > 1 && p[k] == p[0])
        --k;
    // lastStart is the last position at which the whole pattern still fits in the text.
    const qsizetype lastStart = n - m;
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(p[0]));
    const __m128i other = _mm_set1_epi16(short(p[k]));
    // Each pass tests eight starting positions. The bound keeps the eighth start at or below
    // lastStart, so the second load ends at at + 7 + k <= n - 1, inside the text.
    for (; at + 8 <= lastStart + 1; at += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + at + k));
        // Two mask bits per UTF-16 unit.
        auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, other))));
        while (mask) {
            const int bit = std::countr_zero(mask);
            // Each matching unit sets two adjacent mask bits, so bit / 2 is its offset in the
            // block. Clearing both bits moves on to the next candidate in ascending order, which
            // keeps the earliest match.
            const qsizetype i = at + bit / 2;
            if (std::equal(p + 1, p + m, t + i + 1))
                return i;
            mask &= ~(3u << bit);
        }
    }
#endif
    // Finishes the starts the vector loop left over, or all of them without SSE2.
    for (; at <= lastStart; ++at)
        if (t[at] == p[0] && t[at + k] == p[k] && std::equal(p + 1, p + m, t + at + 1))
            return at;
    return -1;
}

// IntToStr sits in the inner loops of string-building scripts; QString::number goes through the
// locale machinery, this writes the digits straight into the one allocation.
QString decimalText(std::int64_t value)
{
    // Twenty units are more than the 19 digits of the largest magnitude, 9223372036854775808;
    // digits are written backwards from the end.
    char16_t digits[20];
    char16_t *end = digits + std::size(digits), *at = end;
    // Negating in unsigned arithmetic keeps INT64_MIN representable as a magnitude.
    std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    do {
        *--at = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    // For -42 the digits are "42", so the text has length 3 and gets '-' followed by the copied
    // digits.
    QString text(qsizetype(end - at) + (value < 0 ? 1 : 0), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    if (value < 0)
        *out++ = u'-';
    std::copy(at, end, out);
    return text;
}

// Encodes a date for EncodeDate, or raises EConvertError when tryEncodeDate refuses the parts.
double checkedDate(int y, int m, int d)
{
    double result = 0;
    if (!tryEncodeDate(y, m, d, result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

} // namespace

void installStandardLibrary(Declarations &d, Bindings &b)
{
    d.addType(QStringLiteral("TIFException"),
        QStringLiteral("(erNoError, erCannotImport, erInvalidType, erInternalError, erInvalidHeader, "
                       "erInvalidOpcode, erInvalidOpcodeParameter, erNoMainProc, erOutOfGlobalVarsRange, "
                       "erOutOfProcRange, erOutOfRange, erOutOfStackRange, erTypeMismatch, erUnexpectedEof, "
                       "erVersionError, erDivideByZero, erMathError, erCouldNotCallProc, erOutofRecordRange, "
                       "erOutOfMemory, erException, erNullPointerException, erNullVariantError, "
                       "erInterfaceNotSupported, erCustomError)"));
    d.addType(QStringLiteral("TReplaceFlag"), QStringLiteral("(rfReplaceAll, rfIgnoreCase)"));
    d.addType(QStringLiteral("TReplaceFlags"), QStringLiteral("set of TReplaceFlag"));
    d.addIntConstant(QStringLiteral("MaxInt"), 2147483647, QStringLiteral("Integer"));
    d.addIntConstant(QStringLiteral("varEmpty"), 0, QStringLiteral("Integer"));
    d.addIntConstant(QStringLiteral("varNull"), 1, QStringLiteral("Integer"));

    Installer add(d, b);

    // Exceptions.
    add("procedure RaiseException(Ex: TIFException; const Msg: string)", [](HostCall &c) {
        // The kind is clamped into the ErrorKind range, so any integer picks a valid kind.
        const auto kind = ErrorKind(std::clamp<std::int64_t>(c.integer(0), 0, ErrorKindCount - 1));
        throw RuntimeError(kind, c.string(1));
    });
    add("procedure RaiseLastException", [](HostCall &c) {
        // With no stored exception this does nothing; otherwise it throws a copy with located
        // reset and leaves the stored one unchanged.
        if (c.runtime().lastException) {
            RuntimeError again = *c.runtime().lastException;
            again.located = false;
            throw again;
        }
    });
    add("function ExceptionType: TIFException",
        [](HostCall &c) { c.setResult(std::int64_t(c.runtime().exceptionKind)); });
    add("function ExceptionParam: string", [](HostCall &c) { c.setResult(c.runtime().exceptionParam); });
    add("function ExceptionToString(Ex: TIFException; const Param: string): string", [](HostCall &c) {
        c.setResult(errorText(ErrorKind(std::clamp<std::int64_t>(c.integer(0), 0, ErrorKindCount - 1)), c.string(1)));
    });
    add("function GetExceptionMessage: string", [](HostCall &c) {
        const Runtime &rt = c.runtime();
        c.setResult(rt.lastException ? rt.lastException->message() : QString());
    });

    // Numbers and conversions.
    add("function IntToStr(I: Int64): string", [](HostCall &c) { c.setResult(decimalText(c.integer(0))); });
    // Both IntToStr and Int64ToStr go through decimalText rather than QString::number.
    add("function Int64ToStr(I: Int64): string", [](HostCall &c) { c.setResult(decimalText(c.integer(0))); });
    // Parses with the 32-bit rules and raises EConvertError naming the text; the Def variants
    // return Def instead, unconverted.
    add("function StrToInt(const S: string): Integer", [](HostCall &c) {
        std::int64_t v = 0;
        if (!parseInteger(c.string(0), v, false))
            convertError(c.string(0), "integer value");
        c.setResult(v);
    });
    add("function StrToIntDef(const S: string; Def: Integer): Integer", [](HostCall &c) {
        std::int64_t v = 0;
        c.setResult(parseInteger(c.string(0), v, false) ? v : c.integer(1));
    });
    add("function StrToInt64(const S: string): Int64", [](HostCall &c) {
        std::int64_t v = 0;
        if (!parseInteger(c.string(0), v, true))
            convertError(c.string(0), "integer value");
        c.setResult(v);
    });
    add("function StrToInt64Def(const S: string; Def: Int64): Int64", [](HostCall &c) {
        std::int64_t v = 0;
        c.setResult(parseInteger(c.string(0), v, true) ? v : c.integer(1));
    });
    add("function FloatToStr(E: Extended): string", [](HostCall &c) { c.setResult(floatToText(c.real(0))); });
    add("function StrToFloat(const S: string): Extended", [](HostCall &c) {
        bool ok = false;
        const QString s = trimmed(c.string(0), true, true);
        // The pattern admits only a sign, digits with an optional point and an optional exponent,
        // so "1e5" and ".5" pass while "1,5", "0x10" and "nan" fail. Text that matches but
        // overflows, such as "1e999", is rejected by the isfinite check.
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        const double v = number.match(s).hasMatch() ? s.toDouble(&ok) : 0;
        if (!ok || !std::isfinite(v))
            convertError(c.string(0), "floating point value");
        c.setResult(v);
    });
    add("function IntToHex(Value: Int64; Digits: Integer): string", [](HostCall &c) {
        const std::int64_t v = c.integer(0);
        // Negative values in Integer range are shown as 32-bit two's complement, so IntToHex(-1,
        // 1) gives "FFFFFFFF"; lower values use all 64 bits. Digits is clamped to 0..64 and only
        // pads the result, never shortening it.
        const std::uint64_t u = (v < 0 && v >= INT32_MIN) ? std::uint64_t(std::uint32_t(v)) : std::uint64_t(v);
        c.setResult(
            QString::number(u, 16).toUpper().rightJustified(int(std::clamp<std::int64_t>(c.integer(1), 0, 64)), u'0'));
    });
    add("function Abs(E: Extended): Extended", [](HostCall &c) { c.setResult(std::fabs(c.real(0))); });
    // Rejects infinities, NaN and magnitudes of 9.2e18 or more, just under the Int64 limit, so the
    // cast after rounding stays in range.
    auto toInt64 = [](double v) {
        if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
            raise(ErrorKind::MathError);
        return v;
    };
    // nearbyint follows the current rounding mode; under the default mode halves round to even, so
    // Round(2.5) gives 2.
    add("function Round(E: Extended): Int64",
        [toInt64](HostCall &c) { c.setResult(std::int64_t(std::nearbyint(toInt64(c.real(0))))); });
    add("function Trunc(E: Extended): Int64",
        [toInt64](HostCall &c) { c.setResult(std::int64_t(std::trunc(toInt64(c.real(0))))); });
    add("function Int(E: Extended): Extended", [](HostCall &c) { c.setResult(std::trunc(c.real(0))); });
    // Frac keeps the sign: Frac(-1.25) is -0.25.
    add("function Frac(E: Extended): Extended", [](HostCall &c) { c.setResult(c.real(0) - std::trunc(c.real(0))); });
    add("function Sqrt(E: Extended): Extended", [](HostCall &c) {
        if (c.real(0) < 0)
            raise(ErrorKind::MathError);
        c.setResult(std::sqrt(c.real(0)));
    });
    add("function Sin(E: Extended): Extended", [](HostCall &c) { c.setResult(std::sin(c.real(0))); });
    add("function Cos(E: Extended): Extended", [](HostCall &c) { c.setResult(std::cos(c.real(0))); });
    add("function Pi: Extended", [](HostCall &c) { c.setResult(3.14159265358979323846); });
    // Any non-finite result raises MathError, for example a negative base with a fractional
    // exponent, or an overflow.
    add("function Power(Base, Exponent: Extended): Extended", [](HostCall &c) {
        const double r = std::pow(c.real(0), c.real(1));
        if (!std::isfinite(r))
            raise(ErrorKind::MathError);
        c.setResult(r);
    });
    // Returns 0..Range-1 from Qt's global generator, and 0 for a Range of zero or less.
    add("function Random(Range: Integer): Integer", [](HostCall &c) {
        const std::int64_t range = c.integer(0);
        c.setResult(range <= 0 ? std::int64_t(0) : std::int64_t(QRandomGenerator::global()->bounded(quint64(range))));
    });
    // Does nothing; the global generator is not reseeded.
    add("procedure Randomize", [](HostCall &) {});
    add("function Min(A, B: Int64): Int64", [](HostCall &c) { c.setResult(std::min(c.integer(0), c.integer(1))); });
    add("function Max(A, B: Int64): Int64", [](HostCall &c) { c.setResult(std::max(c.integer(0), c.integer(1))); });

    // Strings.
    add("function Copy(const S: string; Index, Count: Integer): string", [](HostCall &c) {
        const QString &s = c.string(0);
        // An Index below 1 counts as 1, and Count is capped at the length because mid stops at the
        // end anyway. Copy('abc', 0, 2) gives 'ab', and an Index past the end gives no characters.
        std::int64_t index = std::max<std::int64_t>(c.integer(1), 1);
        const std::int64_t count = c.integer(2);
        if (index > s.size() || count <= 0) {
            c.setResult(QString());
            return;
        }
        c.setResult(s.mid(qsizetype(index - 1), qsizetype(std::min<std::int64_t>(count, s.size()))));
    });
    // An empty SubStr gives 0; otherwise findText's -1 becomes 0 and a 0-based hit becomes
    // 1-based.
    add("function Pos(const SubStr, S: string): Integer", [](HostCall &c) {
        if (c.string(0).isEmpty()) {
            c.setResult(std::int64_t(0));
            return;
        }
        c.setResult(std::int64_t(findText(c.string(1), c.string(0)) + 1));
    });
    add("procedure Delete(var S: string; Index, Count: Integer)", [](HostCall &c) {
        QString &s = c.arg(0).s;
        const std::int64_t index = c.integer(1), count = c.integer(2);
        // At most the units from Index to the end are removed: for 'abcdef', Index 5 with Count 10
        // removes 2 units and leaves 'abcd'. An Index outside 1..Length, or a Count of zero or
        // less, leaves S alone.
        if (index < 1 || index > s.size() || count <= 0)
            return;
        s.remove(qsizetype(index - 1), qsizetype(std::min<std::int64_t>(count, s.size() - index + 1)));
    });
    add("procedure Insert(const Source: string; var S: string; Index: Integer)", [](HostCall &c) {
        QString &s = c.arg(1).s;
        // Index is clamped to 1..Length+1, so an Index of 0 prepends and any Index past the end
        // appends.
        const std::int64_t index = std::clamp<std::int64_t>(c.integer(2), 1, s.size() + 1);
        s.insert(qsizetype(index - 1), c.string(0));
    });
    add("function UpperCase(const S: string): string", [](HostCall &c) { c.setResult(asciiCase(c.string(0), true)); });
    add("function LowerCase(const S: string): string", [](HostCall &c) { c.setResult(asciiCase(c.string(0), false)); });
    add("function AnsiUpperCase(const S: string): string", [](HostCall &c) { c.setResult(c.string(0).toUpper()); });
    add("function AnsiLowerCase(const S: string): string", [](HostCall &c) { c.setResult(c.string(0).toLower()); });
    add("function Trim(const S: string): string", [](HostCall &c) { c.setResult(trimmed(c.string(0), true, true)); });
    add("function TrimLeft(const S: string): string",
        [](HostCall &c) { c.setResult(trimmed(c.string(0), true, false)); });
    add("function TrimRight(const S: string): string",
        [](HostCall &c) { c.setResult(trimmed(c.string(0), false, true)); });
    add("function Format(const Fmt: string; const Args: array of const): string",
        [](HostCall &c) { c.setResult(formatText(c.string(0), arrayItems(c.arg(1)))); });
    auto repeated = [](HostCall &c) {
        // Count is clamped to 0..MaxStringLength, and C keeps only its low 16 bits.
        const std::int64_t n = std::clamp<std::int64_t>(c.integer(1), 0, MaxStringLength);
        c.setResult(QString(qsizetype(n), QChar(char16_t(c.integer(0)))));
    };
    add("function StringOfChar(C: Char; Count: Integer): string", repeated);
    add("function Replicate(C: Char; Count: Integer): string", repeated);
    // Fills up to Len on the chosen side; a string already at least Len long is returned
    // unchanged, never cut.
    auto pad = [](HostCall &c, QChar fill, bool left) {
        const QString &s = c.string(0);
        const std::int64_t n = std::clamp<std::int64_t>(c.integer(1), 0, MaxStringLength);
        c.setResult(
            s.size() >= n ? s : (left ? s.rightJustified(qsizetype(n), fill) : s.leftJustified(qsizetype(n), fill)));
    };
    add("function PadL(const S: string; Len: Integer): string", [pad](HostCall &c) { pad(c, u' ', true); });
    add("function PadR(const S: string; Len: Integer): string", [pad](HostCall &c) { pad(c, u' ', false); });
    add("function PadZ(const S: string; Len: Integer): string", [pad](HostCall &c) { pad(c, u'0', true); });
    // StrGet and StrSet use 1-based positions and raise OutOfRange outside 1..Length.
    add("function StrGet(var S: string; I: Integer): Char", [](HostCall &c) {
        const QString &s = c.arg(0).s;
        if (c.integer(1) < 1 || c.integer(1) > s.size())
            raiseText(ErrorKind::OutOfRange, QStringLiteral("Out of string range"));
        c.setResult(std::int64_t(s.at(qsizetype(c.integer(1) - 1)).unicode()));
    });
    add("procedure StrSet(C: Char; I: Integer; var S: string)", [](HostCall &c) {
        QString &s = c.arg(2).s;
        if (c.integer(1) < 1 || c.integer(1) > s.size())
            raiseText(ErrorKind::OutOfRange, QStringLiteral("Out of string range"));
        s[qsizetype(c.integer(1) - 1)] = QChar(char16_t(c.integer(0)));
    });
    add("function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string",
        [](HostCall &c) {
            // Bit 0 of the set is rfReplaceAll and bit 1 is rfIgnoreCase, in the order of
            // TReplaceFlag; a set with no heap data means no flags.
            const auto *flags = static_cast<SetData *>(c.arg(3).h.get());
            const bool all = flags && flags->bits.test(0);
            const Qt::CaseSensitivity cs = flags && flags->bits.test(1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            QString s = c.string(0);
            const QString &from = c.string(1);
            // An empty OldPattern returns S unchanged.
            if (from.isEmpty()) {
                c.setResult(s);
                return;
            }
            if (all) {
                s.replace(from, c.string(2), cs);
            } else {
                // Without rfReplaceAll only the first occurrence is replaced, found with the
                // chosen case rule.
                const qsizetype at = s.indexOf(from, 0, cs);
                if (at >= 0)
                    s.replace(at, from.size(), c.string(2));
            }
            c.setResult(s);
        });
    // Folds ASCII case and returns QString::compare's value, so only its sign carries meaning.
    add("function CompareText(const S1, S2: string): Integer", [](HostCall &c) {
        c.setResult(std::int64_t(asciiCase(c.string(0), true).compare(asciiCase(c.string(1), true))));
    });
    add("function CompareStr(const S1, S2: string): Integer",
        [](HostCall &c) { c.setResult(std::int64_t(c.string(0).compare(c.string(1)))); });
    add("function SameText(const S1, S2: string): Boolean",
        [](HostCall &c) { c.setResult(asciiCase(c.string(0), true) == asciiCase(c.string(1), true)); });
    // ExtractFileName and ExtractFilePath split at the last '/' only; with no slash the name is
    // the whole text.
    add("function ExtractFileName(const FileName: string): string", [](HostCall &c) {
        const QString &p = c.string(0);
        c.setResult(p.mid(lastDelimiter(p, QStringLiteral("/")) + 1));
    });
    add("function ExtractFilePath(const FileName: string): string", [](HostCall &c) {
        const QString &p = c.string(0);
        c.setResult(p.left(lastDelimiter(p, QStringLiteral("/")) + 1));
    });
    add("function ExtractFileExt(const FileName: string): string", [](HostCall &c) {
        const QString &p = c.string(0);
        // The search also stops at a '/', so a dot in a directory name does not count: "a.b/c" has
        // no extension, and "x.tar.gz" gives ".gz".
        const qsizetype at = lastDelimiter(p, QStringLiteral("/."));
        c.setResult(at >= 0 && p.at(at) == u'.' ? p.mid(at) : QString());
    });
    add("function ChangeFileExt(const FileName, Extension: string): string", [](HostCall &c) {
        const QString &p = c.string(0);
        const qsizetype at = lastDelimiter(p, QStringLiteral("/."));
        // An existing extension is dropped, dot included, and Extension is appended as given, so
        // "a/b.txt" with ".log" gives "a/b.log".
        c.setResult((at >= 0 && p.at(at) == u'.' ? p.left(at) : p) + c.string(1));
    });

    // Dates and times.
    add("function Now: TDateTime", [](HostCall &c) { c.setResult(nowDateTime()); });
    // Date and Time split the current TDateTime into whole days and the fraction of the day.
    add("function Date: TDateTime", [](HostCall &c) { c.setResult(std::floor(nowDateTime())); });
    add("function Time: TDateTime", [](HostCall &c) {
        const double now = nowDateTime();
        c.setResult(now - std::floor(now));
    });
    add("function EncodeDate(Year, Month, Day: Word): TDateTime",
        [](HostCall &c) { c.setResult(checkedDate(int(c.integer(0)), int(c.integer(1)), int(c.integer(2)))); });
    add("function TryEncodeDate(Year, Month, Day: Word; var Date: TDateTime): Boolean", [](HostCall &c) {
        double v = 0;
        const bool ok = tryEncodeDate(int(c.integer(0)), int(c.integer(1)), int(c.integer(2)), v);
        // The var argument is written only when encoding succeeds, so a failed call leaves the
        // script's variable as it was.
        if (ok)
            c.arg(3).d = v;
        c.setResult(ok);
    });
    add("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", [](HostCall &c) {
        double v = 0;
        if (!tryEncodeTime(int(c.integer(0)), int(c.integer(1)), int(c.integer(2)), int(c.integer(3)), v))
            throw EConvertError(QStringLiteral("Invalid argument to time encode"));
        c.setResult(v);
    });
    add("function TryEncodeTime(Hour, Min, Sec, MSec: Word; var Time: TDateTime): Boolean", [](HostCall &c) {
        double v = 0;
        const bool ok = tryEncodeTime(int(c.integer(0)), int(c.integer(1)), int(c.integer(2)), int(c.integer(3)), v);
        if (ok)
            c.arg(4).d = v;
        c.setResult(ok);
    });
    add("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word)", [](HostCall &c) {
        int y = 0, m = 0, dd = 0;
        decodeDate(c.real(0), y, m, dd);
        c.arg(1).i = y;
        c.arg(2).i = m;
        c.arg(3).i = dd;
    });
    add("procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word)", [](HostCall &c) {
        int h = 0, m = 0, s = 0, ms = 0;
        decodeTime(c.real(0), h, m, s, ms);
        c.arg(1).i = h;
        c.arg(2).i = m;
        c.arg(3).i = s;
        c.arg(4).i = ms;
    });
    add("function DayOfWeek(const DateTime: TDateTime): Word",
        [](HostCall &c) { c.setResult(std::int64_t(dayOfWeek(c.real(0)))); });
    add("function FormatDateTime(const Fmt: string; DateTime: TDateTime): string",
        [](HostCall &c) { c.setResult(formatDateTime(c.string(0), c.real(1))); });
    // Fixed formats that ignore any locale: DateToStr gives dash-separated year, month and day,
    // and TimeToStr gives hours, minutes and seconds with colons.
    add("function DateToStr(D: TDateTime): string",
        [](HostCall &c) { c.setResult(formatDateTime(QStringLiteral("yyyy-mm-dd"), c.real(0))); });
    add("function TimeToStr(D: TDateTime): string",
        [](HostCall &c) { c.setResult(formatDateTime(QStringLiteral("hh:nn:ss"), c.real(0))); });
    add("function DateTimeToStr(D: TDateTime): string",
        [](HostCall &c) { c.setResult(formatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), c.real(0))); });
    // Accepts only dash-separated year, month and day with optional blanks around them. It raises
    // EConvertError when the text does not match or tryEncodeDate refuses the parts.
    add("function StrToDate(const S: string): TDateTime", [](HostCall &c) {
        static const QRegularExpression date(QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
        const auto m = date.match(c.string(0));
        double v = 0;
        if (!m.hasMatch() || !tryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), v))
            convertError(c.string(0), "date");
        c.setResult(v);
    });
    add("function DateTimeToUnix(const D: TDateTime): Int64", [](HostCall &c) {
        // Day 25569 maps to second 0, and each day is 86400 seconds. The result is rounded to
        // whole seconds and raises MathError when non-finite or beyond 9e18 in magnitude, which
        // keeps the cast in Int64 range.
        const double seconds = std::round((c.real(0) - 25569.0) * 86400.0);
        if (!std::isfinite(seconds) || std::fabs(seconds) > 9e18)
            raise(ErrorKind::MathError);
        c.setResult(std::int64_t(seconds));
    });
    // The inverse mapping without rounding, so a part of a day survives as a fraction.
    add("function UnixToDateTime(U: Int64): TDateTime",
        [](HostCall &c) { c.setResult(double(c.integer(0)) / 86400.0 + 25569.0); });

    // Variants.
    add("function Null: Variant", [](HostCall &c) { c.result().vk = VarKind::Null; });
    // Null and Unassigned set only the variant kind of the result.
    add("function Unassigned: Variant", [](HostCall &c) { c.result().vk = VarKind::Empty; });
    add("function VarIsNull(const V: Variant): Boolean",
        [](HostCall &c) { c.setResult(c.arg(0).vk == VarKind::Null); });
    add("function VarIsEmpty(const V: Variant): Boolean",
        [](HostCall &c) { c.setResult(c.arg(0).vk == VarKind::Empty); });
    add("function VarType(const V: Variant): Integer", [](HostCall &c) {
        // The code is looked up by the underlying value of the argument's VarKind.
        static const int codes[] = {0, 1, 20, 5, 258, 11, 9};
        c.setResult(std::int64_t(codes[int(c.arg(0).vk)]));
    });
}

} // namespace Script
