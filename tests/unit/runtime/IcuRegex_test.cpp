/*
 * Checks that find, replaceAll and forEachMatch each give up on a pattern that runs past its time
 * limit and report no result. The shared timeLimitHits counter must rise by one for each such
 * call, but not for ordinary matches.
 */
#include "runtime/IcuRegex.h"
#include "runtime/TextUnits.h"

#include <gtest/gtest.h>
#include <string>

TEST(IcuRegex, ARunawayPatternStopsAtItsTimeLimitAndIsCounted) {
    // Nested quantifiers backtrack exponentially on a near miss.
    static const IcuRegex runaway("(a+)+b", 0, 1);
    // Forty 'a's with no 'b' force the engine to try every way of splitting the run between the
    // groups before the match fails.
    const std::string nearMiss = std::string(40, 'a') + "c";
    const std::uint64_t before = IcuRegex::timeLimitHits();

    EXPECT_FALSE(runaway.find(nearMiss).has_value());
    EXPECT_FALSE(runaway.replaceAll(nearMiss, "x").has_value());
    EXPECT_FALSE(runaway.forEachMatch(TextUnits::toUnicode(nearMiss),
                                      [](const IcuRegex::Match&) { return true; }));
    EXPECT_EQ(IcuRegex::timeLimitHits(), before + 3);
}

TEST(IcuRegex, OrdinaryMatchesAreNotCountedAsHits) {
    static const IcuRegex amount("\\$(\\d+)");
    const std::uint64_t before = IcuRegex::timeLimitHits();
    std::string seen;
    EXPECT_TRUE(
        amount.forEachMatch(TextUnits::toUnicode("$5 and $70"), [&](const IcuRegex::Match& m) {
            seen += TextUnits::toUtf8(m.group(1)) + ";";
            return true;
        }));
    EXPECT_EQ(seen, "5;70;");
    EXPECT_EQ(amount.replaceAll(std::string_view("pay $5"), std::string_view("[$1]")),
              std::optional<std::string>("pay [5]"));
    EXPECT_EQ(IcuRegex::timeLimitHits(), before);
}
