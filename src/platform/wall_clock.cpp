/*
 * Turns the --date and --seed texts into values and moves a LocalTime by plain calendar
 * arithmetic. addSeconds turns the date into days since 1970-01-01 with daysFromDate, adds the
 * seconds, and turns the total back with dateFromDays, so no time zone or daylight rule is
 * consulted. currentLocalTime and tickCountSeed read the machine's clock and tick count for runs
 * that set neither.
 */
#include "platform/wall_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

bool leapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int64_t year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1-12, because it indexes the table; parseLocalTime checks the range before
    // calling this.
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back. The year is
// counted from March, so the leap day ends it; eras are 400 years (146097 days).
int64_t daysFromDate(int64_t y, int m, int d) {
    // January and February count in the previous year. For 2000-03-01 this gives era 5, yearOfEra
    // 0 and dayOfYear 0, so the result is 5 * 146097 - 719468 = 11017.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yearOfEra = y - era * 400;
    // The month is shifted so that March is 0 and February is 11; (153 * shifted + 2) / 5 is that
    // month's first day in the March-based year, for example 31 for April.
    int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void dateFromDays(int64_t days, int64_t& y, int& m, int& d) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    // Removes the leap days within the era so that dividing by 365 gives the year; the last term
    // handles day 146096, the era's final leap day.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    d = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yearOfEra + era * 400 + (m <= 2);
}

// Reads `count` decimal digits at text[pos].
bool digits(const std::string& text, size_t pos, size_t count, int& out) {
    // The caller must guarantee pos + count <= text.size(); parseLocalTime checks the length of 19
    // first.
    out = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

bool parseLocalTime(const std::string& text, LocalTime& out) {
    // 0123456789012345678
    // YYYY-MM-DDTHH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return false;
    LocalTime t;
    if (!digits(text, 0, 4, t.year) || !digits(text, 5, 2, t.month) || !digits(text, 8, 2, t.day) ||
        !digits(text, 11, 2, t.hour) || !digits(text, 14, 2, t.minute) || !digits(text, 17, 2, t.second))
        return false;
    // The day is checked against the parsed year, so 2023-02-29 is refused and 2024-02-29 is read;
    // digits never yield negatives, so only the upper bounds of the time need checks.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    out = t;
    return true;
}

bool parseSeed(const std::string& text, uint32_t& out) {
    // Ten digits at most cannot overflow uint64_t, so the 32-bit limit is checked once after the
    // loop: "4294967296" is refused, while leading zeros as in "007" are accepted.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

LocalTime addSeconds(const LocalTime& t, int64_t seconds) {
    int64_t total = daysFromDate(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second + seconds;
    // Floor division keeps secondOfDay in 0-86399 before 1970: a total of -1 gives day -1 and
    // second 86399, which is 1969-12-31 23:59:59.
    int64_t days = total >= 0 ? total / 86400 : (total - 86399) / 86400;
    int64_t secondOfDay = total - days * 86400;
    LocalTime r;
    int64_t year = 0;
    dateFromDays(days, year, r.month, r.day);
    r.year = static_cast<int>(year);
    r.hour = static_cast<int>(secondOfDay / 3600);
    r.minute = static_cast<int>(secondOfDay / 60 % 60);
    r.second = static_cast<int>(secondOfDay % 60);
    return r;
}

LocalTime currentLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_sec can be 60 during a leap second; it is clamped to keep LocalTime's 0-59 range.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59)};
}

uint32_t tickCountSeed() {
    using namespace std::chrono;
    // Only the low 32 bits of the millisecond count are kept.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
