/*
 * Checks that BMDollarAmounts::forEachMatch, a direct scan for dollar amounts, reports exactly the
 * substrings that the ICU pattern BMOutputValidator::dollarPattern matches. Both helpers collect
 * matches as UTF-8 strings. The test runs them first on hand-picked cases with known answers, then
 * on thousands of random texts where the pattern serves as the reference.
 */
#include "runtime/BMDollarAmounts.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/TextUnits.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies each string_view into an owned string, so the results outlive the scan.
std::vector<std::string> quickMatches(const std::string& text) {
    std::vector<std::string> matches;
    BMDollarAmounts::forEachMatch(text,
                                  [&](std::string_view match) { matches.emplace_back(match); });
    return matches;
}

std::vector<std::string> patternMatches(const std::string& text) {
    std::vector<std::string> matches;
    // The pattern runs on ICU text, so the input is converted in and each group is converted back
    // to UTF-8, which makes both helpers' results directly comparable.
    icu::UnicodeString input = TextUnits::toUnicode(text);
    BMOutputValidator::dollarPattern().forEachMatch(input, [&](const IcuRegex::Match& match) {
        matches.push_back(TextUnits::toUtf8(match.group()));
        return true;
    });
    return matches;
}

} // namespace

TEST(BMDollarAmounts, FindsWhatThePatternFinds) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> matches;
    };
    const Case cases[] = {
        {"grouped with cents, plain, blank",
         "pay $1,200.50, $1200 or $ 85 now",
         {"$1,200.50", "$1200", "$ 85"}},
        {"four digits before a comma are a plain run", "$1234,567", {"$1234"}},
        {"a short group ends the grouping", "$1,234,56 and $1,20", {"$1,234", "$1"}},
        {"one decimal is not a fraction", "$12.5", {"$12"}},
        {"no digits", "$ $, $. $x", {}},
        {"line break as the blank", "$\n5 and $\t7", {"$\n5", "$\t7"}},
        {"no-break space as the blank",
         "$\xC2\xA0"
         "100",
         {"$\xC2\xA0"
          "100"}},
        {"digits of another script",
         "$\xD9\xA1\xD9\xA2 and $1,\xD9\xA2\xD9\xA3\xD9\xA4",
         {"$\xD9\xA1\xD9\xA2", "$1,\xD9\xA2\xD9\xA3\xD9\xA4"}},
        {"another script continues an ASCII run", "$1\xD9\xA2.5\xD9\xA6", {"$1\xD9\xA2.5\xD9\xA6"}},
        {"ends of text", "$", {}},
        {"invalid bytes stop an amount",
         "$12\x80"
         "3 $\xFF"
         "4",
         {"$12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both readings are checked against the expected list, so a failure shows which one
        // strays.
        EXPECT_EQ(quickMatches(c.text), c.matches);
        EXPECT_EQ(patternMatches(c.text), c.matches);
    }
}

// Texts stitched at random from pieces of amounts, blanks and digits of several scripts and
// invalid bytes: the quick reading and the pattern must agree match for match.
TEST(BMDollarAmounts, AgreesWithThePatternOnMixedText) {
    // The dollar sign is listed twice so that amounts are drawn more often. The rest mixes digits,
    // separators, blanks, letters, digits of other scripts, numbers that are not digits, and
    // invalid bytes.
    const std::vector<std::string> pieces = {
        "$",
        "$",
        "$ ",
        "1",
        "22",
        "333",
        "4444",
        ",",
        ",000",
        ".",
        ".5",
        ".00",
        " ",
        "\t",
        "\n",
        "\v",
        "\x1C",
        "x",
        "\xC2\xA0",
        "\xC2\x85",
        "\xE2\x80\x83",
        "\xE3\x80\x80",
        "\xD9\xA1",         // ARABIC-INDIC DIGIT ONE
        "\xEF\xBC\x91",     // FULLWIDTH DIGIT ONE
        "\xF0\x9D\x9F\x8E", // MATHEMATICAL BOLD DIGIT ZERO
        "\xE2\x85\xA0",     // ROMAN NUMERAL ONE, a number but not a digit
        "\xC2\xB2",         // SUPERSCRIPT TWO, likewise
        "\x80",
        "\xE2\x82",
        "\xC3\xA9",
    };
    // Fixed seed 23 gives the same texts on every run.
    std::mt19937 random(23);
    std::size_t matches = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        // random() % 24 gives 0 to 23, so each text has 1 to 24 pieces.
        int count = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
        }
        std::vector<std::string> expected = patternMatches(text);
        // ASSERT stops at the first disagreement and prints the text.
        ASSERT_EQ(quickMatches(text), expected) << text;
        matches += expected.size();
    }
    // Ensures the random texts hold enough amounts that the agreement is not vacuous.
    EXPECT_GT(matches, 1000u);
}
