#include "ID3v2Dates.h"

#include <QRegularExpression>

namespace {

bool isDigits(QStringView text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

std::optional<quint32> ID3v2TimestampYear(QStringView timestamp)
{
    const QStringView start = timestamp.trimmed().left(4);
    if (!isDigits(start, 4))
        return std::nullopt;
    return start.toUInt();
}

std::optional<ID3v2V24Date> ID3v2DateToV24(const ID3v2V23Date &date)
{
    if (!isDigits(date.year, 4))
        return std::nullopt;
    ID3v2V24Date result;
    result.timestamp = date.year;
    result.usesDate = isDigits(date.date, 4);
    if (!result.usesDate)
        return result;
    // TDAT is day then month.
    result.timestamp += u'-' + date.date.mid(2, 2) + u'-' + date.date.left(2);
    result.usesTime = isDigits(date.time, 4);
    if (result.usesTime)
        result.timestamp += u'T' + date.time.left(2) + u':' + date.time.mid(2, 2) + QStringLiteral(":00");
    return result;
}

std::optional<ID3v2V23Conversion> ID3v2DateToV23(QStringView timestamp)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})(?:[-/.](\\d{1,2})(?:[-/.](\\d{1,2})"
                       "(?:(?:T|\\s+)(\\d{1,2})(?::(\\d{1,2})(?::\\d{1,2})?)?)?)?)?$"));
    if (!ID3v2TimestampYear(timestamp))
        return std::nullopt;
    const QStringView trimmed = timestamp.trimmed();
    ID3v2V23Conversion result;
    result.date.year = trimmed.left(4).toString();
    const QRegularExpressionMatch match = pattern.match(trimmed);
    // TYER, TDAT (day and month) and TIME (hours and minutes) hold a date only in those steps: a
    // month without its day or an hour without its minutes do not fit, and such a date keeps its
    // TDRC. Seconds are dropped, as other programs do.
    const bool fits = match.hasCaptured(2) == match.hasCaptured(3) && match.hasCaptured(4) == match.hasCaptured(5);
    result.whole = match.hasMatch() && fits;
    if (!result.whole)
        return result;
    auto twoDigits = [&match](int part) { return match.captured(part).rightJustified(2, u'0'); };
    if (match.hasCaptured(3))
        result.date.date = twoDigits(3) + twoDigits(2);
    if (match.hasCaptured(5))
        result.date.time = twoDigits(4) + twoDigits(5);
    return result;
}
