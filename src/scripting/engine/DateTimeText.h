#pragma once

#include <QString>

// TDateTime (days since 1899-12-30, the fraction is the time of day) and its formatting with
// fixed English names.
namespace Script {

bool tryEncodeDate(int year, int month, int day, double &result);
bool tryEncodeTime(int hour, int minute, int second, int msec, double &result);
void decodeDate(double dateTime, int &year, int &month, int &day);
void decodeTime(double dateTime, int &hour, int &minute, int &second, int &msec);
// 1 = Sunday
int dayOfWeek(double dateTime);
double nowDateTime();
QString formatDateTime(const QString &format, double dateTime);

} // namespace Script
