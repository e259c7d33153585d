/*
 * Checks millisecond round trips and the rejection of bad ISO dates in JsonDates, and how
 * jsonStringLiteral escapes quotes, backslashes, newlines and the U+2028 line separator.
 */
#include "runtime/Json.h"

#include <gtest/gtest.h>

TEST(JsonDates, RoundTripsToTheMillisecond) {
    BMTime moment = JsonDates::now();
    std::optional<BMTime> back = JsonDates::parseIso(JsonDates::isoString(moment));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, moment);
    EXPECT_EQ(JsonDates::isoString(BMTime{}), "1970-01-01T00:00:00.000Z");
    EXPECT_FALSE(JsonDates::parseIso("2026-13-01T00:00:00Z").has_value());
    EXPECT_FALSE(JsonDates::parseIso("yesterday").has_value());
}

TEST(JsonStringLiteral, EncodesEverythingThatCouldEndAString) {
    // The single quote and "</script>" pass through unchanged; only the backslash and the double
    // quote are escaped.
    EXPECT_EQ(jsonStringLiteral("a\\'b\"c"), "\"a\\\\'b\\\"c\"");
    EXPECT_EQ(jsonStringLiteral("line\nnext</script>"), "\"line\\nnext</script>\"");
    EXPECT_EQ(jsonStringLiteral("x\xE2\x80\xA8y"), "\"x\\u2028y\"");
}
