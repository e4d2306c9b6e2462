// @(#) VELMORAN VeDate.h 1.1 26/12/12
//
// Calendar date of the platform layer: a day, a month and a year. A year below
// 100 gets 1900 added; an impossible date is invalid.
#ifndef VEDATE_H
#define VEDATE_H

class VeDate
{
public:
    VeDate(int day, int month, int year);

    bool IsValid() const { return valid_; }
    int Day() const { return day_; }
    int Month() const { return month_; }
    int Year() const { return year_; }

    static bool IsLeapYear(int year);
    static int DaysInMonth(int month, int year);   // 0 for a month outside 1..12

private:
    int day_;
    int month_;
    int year_;
    bool valid_;
};

#endif
