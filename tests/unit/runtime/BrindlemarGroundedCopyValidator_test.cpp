/*
 * Runs a table of copy fields through a validator built from a list of consequential terms,
 * checking each field against one facts text and a per-field limit. validate returns std::nullopt
 * when the copy is accepted, or else exactly one of the fixed messages below, so a case with
 * several faults shows which check runs first. Separate tests pin whole-word term matching and the
 * empty case.
 */
#include "runtime/BrindlemarGroundedCopyValidator.h"

#include <gtest/gtest.h>

namespace {

const char* const kFieldCount = "Structured output did not match the expected field count.";
const char* const kOversized = "Structured output contained an empty or oversized field.";
const char* const kNewNumber =
    "Structured output introduced a number that was not in the source facts.";
const char* const kNewClaim = "Structured output introduced an unsupported consequential claim.";
const char* const kRewritten =
    "Structured output rewrote a consequential statement without preserving its source context.";
const char* const kUngrounded = "A structured output field was not grounded in the supplied facts.";

// Every number a field uses must appear here as written: "Rent $1,200.50" is accepted, but "Rent
// 1200.5" fails with kNewNumber even though the value is the same.
const char* const kFacts = "Monthly rent is $1,200.50 | Late fee applies after 5 days.\n"
                           "Deposit refundable within 21 days";

} // namespace

TEST(BrindlemarGroundedCopyValidator, FirstFailedCheckWins) {
    // Of the three terms, "fee" and "refundable" occur in the facts and "penalty" does not, which
    // is why "Rent penalty" fails with kNewClaim.
    const BrindlemarGroundedCopyValidator validator{{"fee", "penalty", "refundable"}};
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        std::vector<int> limits;
        const char* expected; // nullptr: accepted
    };
    // Limits count characters, not bytes: "Monthly rent" is 12 characters against a limit of 11
    // and fails, while the accented text is 11 characters but 13 bytes and passes. "Fee applies
    // after 5 days" drops "Late" from the fact it restates, so it fails as rewritten.
    const Case cases[] = {
        {"grounded copy is accepted", {"  Monthly rent  ", "Rent $1,200.50"}, {20, 20}, nullptr},
        {"consequential statement restated exactly, other case and punctuation",
         {"LATE FEE applies after 5 days!"},
         {40},
         nullptr},
        {"field count differs", {"Monthly rent"}, {20, 20}, kFieldCount},
        {"empty after trimming", {"Monthly rent", " \n "}, {20, 20}, kOversized},
        {"longer than its limit in characters", {"Monthly rent"}, {11}, kOversized},
        {"limit counts characters, not bytes", {"R\xC3\xA9sum\xC3\xA9 rent"}, {11}, nullptr},
        {"number not among the facts", {"Rent $1,300"}, {20}, kNewNumber},
        {"number compared as text", {"Rent 1200.5"}, {20}, kNewNumber},
        {"consequential term absent from the facts", {"Rent penalty"}, {20}, kNewClaim},
        {"consequential statement reworded", {"Fee applies after 5 days"}, {40}, kRewritten},
        {"only stop words and numbers", {"about 5"}, {20}, kUngrounded},
        {"content words not in the facts", {"Parking permit"}, {20}, kUngrounded},
        {"one ungrounded field fails the copy",
         {"Monthly rent", "Parking permit"},
         {20, 20},
         kUngrounded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> result = validator.validate(c.fields, kFacts, c.limits);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, std::nullopt);
        } else {
            EXPECT_EQ(result, std::optional<std::string>(c.expected));
        }
    }
}

// A consequential term only counts as a whole word: "fee" inside "coffee" makes no claim.
TEST(BrindlemarGroundedCopyValidator, TermsAreWholeWords) {
    const BrindlemarGroundedCopyValidator validator{{"fee"}};
    EXPECT_EQ(
        validator.validate({"Coffee machine included"}, "Coffee machine included in unit", {40}),
        std::nullopt);
    // Here "fee" stands alone in the field, but the facts hold it only inside "Coffee", so the
    // claim counts as new.
    EXPECT_EQ(validator.validate({"Machine fee"}, "Coffee machine included", {40}),
              std::optional<std::string>(kNewClaim));
}

TEST(BrindlemarGroundedCopyValidator, NoFieldsAndNoLimitsIsAccepted) {
    // Zero fields against zero limits passes the count check and leaves no field that could fail.
    EXPECT_EQ(BrindlemarGroundedCopyValidator{}.validate({}, kFacts, {}), std::nullopt);
}
