// @(#) VELMORAN VeDate.cpp 1.1 26/12/12
#include "VeDate.h"

[[maybe_unused]] static const char* const VeDate_sccsId = "@(#) VELMORAN VeDate.cpp 1.1 26/12/12";

VeDate::VeDate(int day, int month, int year)
    : day_(day), month_(month), year_(year < 100 ? year + 1900 : year), valid_(false)
{
    // A month outside 1..12 gets 0 from DaysInMonth, so no day passes and the date is invalid.
    valid_ = year_ > 0 && day_ >= 1 && day_ <= DaysInMonth(month_, year_);
}

bool VeDate::IsLeapYear(int year)
{
    // Gregorian rule: 1900 is not a leap year, while 2000 and 2024 are.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int VeDate::DaysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}
