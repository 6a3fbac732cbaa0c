// The wall clock's calendar: reading --date values and moving a date by seconds.
#include <gtest/gtest.h>

#include "platform/wall_clock.h"

namespace {

TEST(WallClock, ReadsOnlyRealDatesInTheOneFormat) {
    struct Case {
        const char* text;
        bool valid;
    };
    // 2024 and 2000 are leap years, 2023 and 1900 are not. Years run from 0001 to 9999, hours up
    // to 23, minutes and seconds up to 59. The separator must be T, every field is fixed-width,
    // and there is no sign or zone suffix.
    const Case cases[] = {
        {"2024-02-29T23:59:58", true},  {"2000-02-29T00:00:00", true},  {"0001-01-01T00:00:00", true},
        {"9999-12-31T23:59:59", true},  {"2023-02-29T00:00:00", false}, {"1900-02-29T00:00:00", false},
        {"2024-04-31T00:00:00", false}, {"2024-13-01T00:00:00", false}, {"2024-00-10T00:00:00", false},
        {"0000-01-01T00:00:00", false}, {"2024-01-01T24:00:00", false}, {"2024-01-01T12:60:00", false},
        {"2024-01-01T12:00:60", false}, {"2024-01-01 12:00:00", false}, {"2024-01-01T12:00:00Z", false},
        {"2024-1-01T12:00:00", false},  {"+024-01-01T12:00:00", false}, {"", false},
    };
    for (const Case& c : cases) {
        // The result starts at values that are not a real date, so any field a failed parse wrote
        // would show.
        LocalTime t{1, 2, 3, 4, 5, 6};
        EXPECT_EQ(parseLocalTime(c.text, t), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_EQ(t, (LocalTime{1, 2, 3, 4, 5, 6})) << c.text << " left the result alone";
        }
    }
    LocalTime t;
    ASSERT_TRUE(parseLocalTime("2024-02-29T23:59:58", t));
    EXPECT_EQ(t, (LocalTime{2024, 2, 29, 23, 59, 58}));
}

TEST(WallClock, MovesThroughMonthAndYearEnds) {
    struct Case {
        LocalTime from;
        int64_t seconds;
        LocalTime to;
    };
    // 2100 is no leap year, so one day from 28 February reaches 1 March. 49 days and 3723 s from 1
    // January 1970 pass January's 31 days to 19 February at 1:02:03, and 2024's 366 days land on
    // the next new year.
    const Case cases[] = {
        {{2024, 2, 29, 23, 59, 58}, 3, {2024, 3, 1, 0, 0, 1}},
        {{2023, 2, 28, 23, 59, 59}, 1, {2023, 3, 1, 0, 0, 0}},
        {{1999, 12, 31, 23, 59, 59}, 1, {2000, 1, 1, 0, 0, 0}},
        {{2000, 1, 1, 0, 0, 0}, -1, {1999, 12, 31, 23, 59, 59}},
        {{2100, 2, 28, 12, 0, 0}, 86400, {2100, 3, 1, 12, 0, 0}},
        {{1970, 1, 1, 0, 0, 0}, 49LL * 86400 + 3723, {1970, 2, 19, 1, 2, 3}},
        {{2024, 1, 1, 0, 0, 0}, 366LL * 86400, {2025, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LocalTime got = addSeconds(c.from, c.seconds);
        EXPECT_EQ(got, c.to) << c.from.year << "-" << c.from.month << "-" << c.from.day << " + " << c.seconds
                             << " s gave " << got.year << "-" << got.month << "-" << got.day << " " << got.hour
                             << ":" << got.minute << ":" << got.second;
    }
}

TEST(WallClock, SeedsAreUnsigned32BitNumbers) {
    uint32_t seed = 5;
    EXPECT_TRUE(parseSeed("4294967295", seed));
    EXPECT_EQ(seed, 4294967295u);
    EXPECT_TRUE(parseSeed("0", seed));
    EXPECT_EQ(seed, 0u);
    // Only plain decimal digits within 0 to 4294967295 are accepted: overflow, a sign, a leading
    // space, a trailing letter and the empty string all fail.
    for (const char* bad : {"4294967296", "-1", "+1", " 1", "1x", "", "99999999999"}) EXPECT_FALSE(parseSeed(bad, seed)) << bad;
}

}  // namespace
