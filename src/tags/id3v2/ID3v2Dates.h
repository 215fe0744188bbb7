#pragma once

#include <QString>

#include <optional>

// The two ways an ID3v2 tag stores when a piece was recorded: ID3v2.3 has "TYER" (yyyy), "TDAT"
// (ddMM) and "TIME" (HHmm); ID3v2.4 has one "TDRC" time stamp (yyyy[-MM[-dd[THH[:mm[:ss]]]]]).
struct ID3v2V23Date
{
    QString year; // TYER
    QString date; // TDAT, or empty
    QString time; // TIME, or empty
};

// The year of a time stamp: its first four characters (after blanks) when they are digits.
std::optional<quint32> ID3v2TimestampYear(QStringView timestamp);

// "TDRC" from the ID3v2.3 frames, or nothing when the year is not four digits. A date or time
// that is not four digits is left out (and left to its own frame by the caller); a time counts
// only with a date.
struct ID3v2V24Date
{
    QString timestamp;
    bool usesDate = false;
    bool usesTime = false;
};
std::optional<ID3v2V24Date> ID3v2DateToV24(const ID3v2V23Date &date);

// The ID3v2.3 frames from a time stamp, or nothing when it does not start with a four-digit year.
// Other writers put "/" or "." between the parts of the date and a blank before the time: these
// convert too. `whole` tells that the time stamp converted in full (month without a day and
// seconds have no place in ID3v2.3 and are dropped); otherwise only the year is taken, and the
// time stamp has to be kept beside it.
struct ID3v2V23Conversion
{
    ID3v2V23Date date;
    bool whole = false;
};
std::optional<ID3v2V23Conversion> ID3v2DateToV23(QStringView timestamp);
