// The wall clock and the random seed as the backends hand them to the engine.
//
// A date is kept as the calendar shows it (local time, to the second) and moved by plain calendar
// arithmetic: a clock started at a given date advances second by second through month ends and leap
// days, never jumping for daylight saving, so a headless run that starts at a fixed date repeats.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A local date and time. month 1-12, day 1-31, hour 0-23, minute and second 0-59.
struct LocalTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const LocalTime&) const = default;
};

// Where a backend's outside world starts, as the command line set it; an unset field takes the
// backend's own default.
struct WorldStart {
    std::optional<uint32_t> seed;       // --seed
    std::optional<LocalTime> date;      // --date: the wall clock's reading when the run starts
};

// Reads YYYY-MM-DDTHH:MM:SS (years 0001-9999, a day that exists in that month); false otherwise.
bool parseLocalTime(const std::string& text, LocalTime& out);
// Reads an unsigned 32-bit decimal number; false for anything else (signs, blanks, overflow).
bool parseSeed(const std::string& text, uint32_t& out);
// The date and time `seconds` later (earlier when negative).
LocalTime addSeconds(const LocalTime& t, int64_t seconds);
// The machine's local date and time now.
LocalTime currentLocalTime();
// A seed from the machine's millisecond tick count, different from run to run.
uint32_t tickCountSeed();
