/*
 * Checks that TextUnits counts and cuts text by grapheme cluster, trims Unicode white space only
 * at the ends, and lowercases letters beyond ASCII.
 */
#include "runtime/TextUnits.h"

#include <gtest/gtest.h>

TEST(TextUnits, CountsAndCutsGraphemeClusters) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        std::string firstTwo;
        std::string lastTwo;
    };
    // A CR LF pair counts as one cluster, and so does a letter with its combining accent. The
    // emoji with its modifier is also one cluster, so two clusters cover the whole string and
    // prefix and suffix both return it unchanged.
    const Case cases[] = {
        {"ascii", "hello", 5, "he", "lo"},
        {"empty", "", 0, "", ""},
        {"crlf is one cluster", "a\r\nb", 3, "a\r\n", "\r\nb"},
        {"combining accent",
         "e\xCC\x81"
         "te",
         3,
         "e\xCC\x81"
         "t",
         "te"},
        {"emoji with skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 2,
         "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextUnits::characterCount(c.text), c.count);
        EXPECT_EQ(TextUnits::prefix(c.text, 2), c.firstTwo);
        EXPECT_EQ(TextUnits::suffix(c.text, 2), c.lastTwo);
    }
}

TEST(TextUnits, TrimRemovesUnicodeWhitespaceAndLineBreaksOnly) {
    EXPECT_EQ(TextUnits::trim(" \t\n\xC2\xA0"
                              "a b\xE2\x80\xA8"),
              "a b");
    EXPECT_EQ(TextUnits::trim("\xE3\x80\x80"), "");
    EXPECT_EQ(TextUnits::trim("x"), "x");
    EXPECT_EQ(TextUnits::trim("  a \n b  "), "a \n b");
    // The trailing multi-byte space is removed, while the two-byte letter before it is kept whole.
    EXPECT_EQ(TextUnits::trim("\xC3\xA9\xE3\x80\x80"), "\xC3\xA9");
    // A broken sequence at the end is text, not white space, and is kept.
    EXPECT_EQ(TextUnits::trim("a\xE3\x80 "), "a\xE3\x80");
}

TEST(TextUnits, LowercasesBeyondAscii) {
    EXPECT_EQ(TextUnits::lowercased("BM://Demo-CONTRACT"), "bm://demo-contract");
    EXPECT_EQ(TextUnits::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
}
