/*
 * Converts between calendar values and a double counting days from 1899-12-30, whose fraction is
 * the time of day, and renders such values as text. Encoding goes through Qt Julian day numbers
 * offset by the epoch. Decoding turns the integer part back into a date through dateOf and splits
 * the fraction into hours down to milliseconds. formatDateTime decodes once, then walks the format
 * string, turning each run of letters into a field and copying quoted text as it stands.
 */
#include "DateTimeText.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace Script {

namespace {

// Julian day of the epoch, subtracted when encoding and added back when decoding, so 1899-12-30 is
// 0 and 1900-01-01 is 2.
const qint64 EpochJulian = QDate(1899, 12, 30).toJulianDay();

// Indexed from Sunday, to match dayOfWeek minus one.
const char *const LongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const ShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const LongMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September",
    "October", "November", "December"};
const char *const ShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QDate dateOf(double dateTime)
{
    // NaN, infinities and magnitudes above 3e6 yield an invalid QDate, which the callers turn into
    // zeros.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3e6)
        return QDate();
    // floor rather than truncation, so -0.5 falls on the day before the epoch.
    return QDate::fromJulianDay(EpochJulian + qint64(std::floor(dateTime)));
}

} // namespace

bool tryEncodeDate(int year, int month, int day, double &result)
{
    // Years are limited to 1..9999, and QDate::isValid rejects dates such as February 30; on
    // failure result is left untouched.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    result = double(QDate(year, month, day).toJulianDay() - EpochJulian);
    return true;
}

bool tryEncodeTime(int hour, int minute, int second, int msec, double &result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // Milliseconds since midnight divided by the 86400000 ms in a day: 06:00:00.000 gives 0.25 and
    // 12:00 gives 0.5.
    result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
    return true;
}

void decodeDate(double dateTime, int &year, int &month, int &day)
{
    const QDate d = dateOf(dateTime);
    year = d.isValid() ? d.year() : 0;
    month = d.isValid() ? d.month() : 0;
    day = d.isValid() ? d.day() : 0;
}

void decodeTime(double dateTime, int &hour, int &minute, int &second, int &msec)
{
    // The time of day comes from the fractional part only; non-finite input reads as midnight.
    double fraction = std::isfinite(dateTime) ? std::fabs(dateTime - std::floor(dateTime)) : 0;
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    // Rounding to the nearest millisecond can reach a whole day (0.9999999999 rounds to 86400000),
    // so it is held at 23:59:59.999 instead of giving hour 24.
    if (ms >= 86400000)
        ms = 86399999;
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

int dayOfWeek(double dateTime)
{
    const QDate d = dateOf(dateTime);
    // QDate counts Monday 1 to Sunday 7; % 7 + 1 maps Sunday to 1 and Monday to 2. An invalid date
    // gives 0.
    return d.isValid() ? d.dayOfWeek() % 7 + 1 : 0;
}

double nowDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    double date = 0, time = 0;
    // The results are ignored: a rejected part keeps its 0, so the sum is just the other part.
    tryEncodeDate(now.date().year(), now.date().month(), now.date().day(), date);
    tryEncodeTime(now.time().hour(), now.time().minute(), now.time().second(), now.time().msec(), time);
    return date + time;
}

QString formatDateTime(const QString &format, double dateTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    decodeDate(dateTime, year, month, day);
    decodeTime(dateTime, hour, minute, second, msec);
    // Zero-based index into the day name tables; the 0 from an invalid date is held at 0 so -1
    // never indexes them.
    const int weekday = std::max(0, dayOfWeek(dateTime) - 1);
    // An am/pm or a/p marker anywhere in the format switches every hour field to the 12-hour
    // clock.
    const bool twelveHour = format.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive)
        || format.contains(QStringLiteral("a/p"), Qt::CaseInsensitive);
    QString out;
    bool lastWasHour = false;
    const qsizetype n = format.size();
    // Length of the run of c, case ignored, starting at `at`; "dddd" at 0 gives 4.
    auto count = [&](qsizetype at, QChar c) {
        qsizetype k = at;
        while (k < n && format.at(k).toLower() == c)
            ++k;
        return int(k - at);
    };
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
        // format.
        if (c == u'\'' || c == u'"') {
            qsizetype end = format.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Markers are matched before letter runs, so their 'a', 'p' and 'm' are never taken as
        // literals or as a month field.
        if (format.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
            out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        if (format.mid(i, 3).compare(QStringLiteral("a/p"), Qt::CaseInsensitive) == 0) {
            out += hour < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        // k is the run length of this letter; it chooses the field form below, and the whole run
        // is consumed.
        const int k = count(i, lc);
        switch (lc.unicode()) {
        // d is the day number, dd the two-digit day, ddd and dddd the short and long weekday
        // names; five or more give the whole date as yyyy-mm-dd.
        case 'd':
            if (k == 1)
                out += QString::number(day);
            else if (k == 2)
                out += two(day);
            else if (k == 3)
                out += QLatin1StringView(ShortDays[weekday]);
            else if (k == 4)
                out += QLatin1StringView(LongDays[weekday]);
            else
                out += formatDateTime(QStringLiteral("yyyy-mm-dd"), dateTime);
            i += k;
            lastWasHour = false;
            continue;
        case 'm':
            // An m run of one or two right after an hour field means minutes, because separators
            // between them leave lastWasHour set: "h:mm" at 13:05 gives "13:05". Otherwise it is
            // the month, and the mmm/mmmm names are empty for an invalid date's month 0.
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(minute) : two(minute);
            } else if (k == 1) {
                out += QString::number(month);
            } else if (k == 2) {
                out += two(month);
            } else if (k == 3) {
                out += QLatin1StringView(month >= 1 ? ShortMonths[month - 1] : "");
            } else {
                out += QLatin1StringView(month >= 1 ? LongMonths[month - 1] : "");
            }
            i += k;
            lastWasHour = false;
            continue;
        case 'y':
            // yy gives the last two digits (2024 gives 24); three or more y's give the year padded
            // to four digits.
            out += k <= 2 ? two(year % 100) : QString::number(year).rightJustified(4, u'0');
            i += k;
            lastWasHour = false;
            continue;
        case 'h': {
            int h = hour;
            // On the 12-hour clock 0 and 12 both show as 12 and 13 as 1, so "h:mm am/pm" at 13:05
            // gives "1:05 PM".
            if (twelveHour) {
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out += k == 1 ? QString::number(h) : two(h);
            i += k;
            lastWasHour = true;
            continue;
        }
        case 'n':
            out += k == 1 ? QString::number(minute) : two(minute);
            i += k;
            lastWasHour = false;
            continue;
        case 's':
            out += k == 1 ? QString::number(second) : two(second);
            i += k;
            lastWasHour = false;
            continue;
        case 'z':
            // zzz pads milliseconds to three digits (7 gives 007); z or zz prints them bare.
            out += k >= 3 ? QString::number(msec).rightJustified(3, u'0') : QString::number(msec);
            i += k;
            lastWasHour = false;
            continue;
        case 'c':
            out += formatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), dateTime);
            i += 1;
            continue;
        case '/':
            out += u'-';
            i += 1;
            continue;
        // Any other character, separators included, is copied and leaves lastWasHour as it was.
        default:
            out += c;
            i += 1;
            continue;
        }
    }
    return out;
}

} // namespace Script
