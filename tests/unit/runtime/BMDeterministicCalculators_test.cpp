/*
 * Checks the two text calculators. financialSummary builds one part for each kind of input given:
 * a change between two amounts, a yearly cost from a monthly one, and an APR from a money factor,
 * joined by " | ". deadlineCutoff adds whole calendar days to a date written in one of several
 * forms. A fixture switches ICU's default time zone to show that daylight-saving changes never
 * shift the resulting day.
 */
#include "runtime/BMDeterministicCalculators.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unicode/timezone.h>

namespace {

using BMDeterministicCalculators::deadlineCutoff;
using BMDeterministicCalculators::financialSummary;

TEST(BMDeterministicCalculators, FinancialSummary) {
    struct Case {
        const char* name;
        // The expected texts fix the argument order: the from-amount, the to-amount, a monthly
        // cost and a money factor.
        double a, b, c, d;
        const char* expected;
    };
    // Worked numbers: 150/1200 is 12.5%, and -150/1350 is -11.11%, shown as -11.1%. 49.99 x 12 is
    // 599.88, and 0.00125 x 2400 gives 3.00%. A to-amount alone gives an "Amount" part, but a
    // from-amount that is not positive, or one without a to-amount, gives the no-input text.
    // Amounts are never grouped with commas, unlike BMCurrencyFormat.
    const Case cases[] = {
        {"increase", 1200, 1350, 0, 0, "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00"},
        {"decrease", 1350, 1200, 0, 0, "Delta: -$150.00 (-11.1%) from $1350.00 to $1200.00"},
        {"equal amounts", 500, 500, 0, 0, "Delta: +$0.00 (+0.0%) from $500.00 to $500.00"},
        {"only revised", 0, 80, 0, 0, "Amount: $80.00"},
        {"negative baseline gives no delta", -5, 80, 0, 0, "No positive numeric inputs provided."},
        {"baseline without revised", 100, 0, 0, 0, "No positive numeric inputs provided."},
        {"monthly", 0, 0, 49.99, 0, "Annualized recurring cost: $599.88/yr ($49.99/mo x 12)"},
        {"money factor", 0, 0, 0, 0.00125,
         "Equivalent Lease APR: 3.00% (Money Factor 0.00125 x 2400)"},
        {"all lines in order", 100, 150, 10, 0.002,
         "Delta: +$50.00 (+50.0%) from $100.00 to $150.00 | Annualized recurring cost: "
         "$120.00/yr ($10.00/mo x 12) | Equivalent Lease APR: 4.80% (Money Factor 0.00200 x "
         "2400)"},
        {"all zero", 0, 0, 0, 0, "No positive numeric inputs provided."},
        {"no grouping for large amounts", 0, 1234567.891, 0, 0, "Amount: $1234567.89"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(financialSummary(c.a, c.b, c.c, c.d), c.expected);
    }
}

TEST(BMDeterministicCalculators, DeadlineCutoff) {
    struct Case {
        const char* name;
        const char* anchor;
        int64_t days;
        const char* expectedDate; // nullptr: the failure text
    };
    // Blanks around the anchor are ignored. Days must be from 1 to 730: 730 days from 09/18/2026
    // cross Feb 29, 2028, so they end on Sep 17, 2028, one day short of two years. Impossible
    // dates, free text and trailing words all fail.
    const Case cases[] = {
        {"blanks around the anchor", " 09/18/2026 ", 30, "Oct 18, 2026"},
        {"single-digit month and day", "9/5/2026", 1, "Sep 6, 2026"},
        {"ISO date", "2026-10-14", 1, "Oct 15, 2026"},
        {"full month name", "October 14, 2026", 3, "Oct 17, 2026"},
        {"short month name", "Oct 14, 2026", 17, "Oct 31, 2026"},
        {"across a leap day, the longest window", "09/18/2026", 730, "Sep 17, 2028"},
        {"year end", "Dec 30, 2026", 2, "Jan 1, 2027"},
        {"window too long", "09/18/2026", 731, nullptr},
        {"zero days", "09/18/2026", 0, nullptr},
        {"negative days", "09/18/2026", -3, nullptr},
        {"no such day", "02/30/2026", 5, nullptr},
        {"not a date", "next Tuesday", 5, nullptr},
        {"trailing text", "2026-10-14 noon", 5, nullptr},
        {"empty", "", 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text repeats the anchor exactly as passed, blanks included, in both the
        // success and the failure form.
        const std::string expected =
            c.expectedDate
                ? "Estimated " + std::to_string(c.days) + "-calendar-day cutoff from " + c.anchor +
                      ": " + c.expectedDate + " (verify exact business-day/service rules)."
                : "Could not compute cutoff from '" + std::string(c.anchor) + "' + " +
                      std::to_string(c.days) + " days.";
        EXPECT_EQ(deadlineCutoff(c.anchor, c.days), expected);
    }
}

// The process time zone is switched for one test and put back afterwards.
class DeadlineInZone : public ::testing::Test {
protected:
    // adoptDefault takes ownership, so the zone saved at construction is released to ICU here, and
    // use() hands over each new zone the same way.
    void TearDown() override { icu::TimeZone::adoptDefault(m_saved.release()); }
    void use(const char* zone) { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone)); }

private:
    // The default zone is copied when the fixture is built, before any call to use(), so TearDown
    // restores the zone the test started with.
    std::unique_ptr<icu::TimeZone> m_saved{icu::TimeZone::createDefault()};
};

TEST_F(DeadlineInZone, DaylightSavingChangesDoNotMoveOrLoseTheCutoff) {
    struct Case {
        const char* zone;
        const char* anchor;
        int64_t days;
        const char* expected;
    };
    const Case cases[] = {
        // Clocks go back inside the window: still whole calendar days.
        {"America/New_York", "10/31/2026", 2, "Nov 2, 2026"},
        // Midnight of the anchor day does not exist there (clocks jump from 00:00 to 01:00).
        {"America/Santiago", "09/06/2026", 2, "Sep 8, 2026"},
        {"America/Sao_Paulo", "11/04/2018", 10, "Nov 14, 2018"},
        {"Pacific/Kiritimati", "Dec 31, 2026", 1, "Jan 1, 2027"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.anchor);
        // Each case switches the zone before calling, so a case sees only its own zone.
        use(c.zone);
        EXPECT_EQ(deadlineCutoff(c.anchor, c.days),
                  "Estimated " + std::to_string(c.days) + "-calendar-day cutoff from " + c.anchor +
                      ": " + c.expected + " (verify exact business-day/service rules).");
    }
}

} // namespace
