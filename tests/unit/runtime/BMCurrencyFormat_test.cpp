/*
 * Checks BMCurrencyFormat: amounts are formatted in the given locale but always with a "$" sign,
 * and cents are shown only when the amount is not whole to the cent. When no locale can be made, a
 * rounded whole-dollar text is used instead. The user's locale name is taken from LC_ALL, then
 * LC_MONETARY, then LANG. The encoding and modifier are dropped, and C, POSIX or no value at all
 * give en_US.
 */
#include "runtime/BMCurrencyFormat.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

TEST(BMCurrencyFormat, FollowsTheLocaleWithCentsOnlyWhenNeeded) {
    struct Case {
        const char* locale;
        double amount;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"en_US", 1200, "$1,200"},
        {"en_US", 1200.5, "$1,200.50"},
        {"en_US", 0, "$0"},
        {"en_US", 1234567.891, "$1,234,567.89"},
        {"en_US", 150.00000000000006, "$150"}, // whole to the cent
        {"en_US", -50, "-$50"},
        {"de_DE", 1200.5, "1.200,50\u00A0$"},
        {"de_DE", 1200, "1.200\u00A0$"},
        {"fr_FR", 1234567, "1\u202F234\u202F567\u00A0$"},
        {"en_CA", 5, "$5"}, // "$", not the locale's "US$"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.amount));
        EXPECT_EQ(BMCurrencyFormat::formatDollars(c.amount, c.locale), c.expected);
    }
}

TEST(BMCurrencyFormat, FallsBackToARoundedWholeAmount) {
    // A language subtag of 200 letters makes no locale at all.
    std::string malformed(200, 'x');
    // 1200.5 rounds up to $1201 on the fallback path. The fallback never writes a minus sign for
    // amounts that round to zero, prints large values in full digits with no exponent, and turns
    // NaN into $0.
    EXPECT_EQ(BMCurrencyFormat::formatDollars(1200.5, malformed), "$1201");
    EXPECT_EQ(BMCurrencyFormat::fallbackDollars(1200.4), "$1200");
    EXPECT_EQ(BMCurrencyFormat::fallbackDollars(-0.2), "$0");
    EXPECT_EQ(BMCurrencyFormat::fallbackDollars(1e20), "$100000000000000000000");
    EXPECT_EQ(BMCurrencyFormat::fallbackDollars(std::numeric_limits<double>::quiet_NaN()), "$0");
}

TEST(BMCurrencyFormat, ReadsTheUserLocaleFromTheEnvironment) {
    struct Case {
        const char* all;
        const char* monetary;
        const char* lang;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE"},
        {nullptr, "fr_FR.UTF-8", "en_GB.UTF-8", "fr_FR"},
        {nullptr, nullptr, "en_GB.UTF-8@euro", "en_GB"},
        {nullptr, nullptr, "C.UTF-8", "en_US"},
        {nullptr, nullptr, "POSIX", "en_US"},
        {nullptr, nullptr, nullptr, "en_US"},
    };
    // All three variables are saved first and put back after the loop, so later tests in the
    // process see the original environment. wasSet tells an unset variable apart from one set to
    // an empty string.
    const char* names[] = {"LC_ALL", "LC_MONETARY", "LANG"};
    std::vector<std::string> saved;
    std::vector<bool> wasSet;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        wasSet.push_back(value != nullptr);
        saved.push_back(value ? value : "");
    }
    for (const Case& c : cases) {
        const char* values[] = {c.all, c.monetary, c.lang};
        // Every case sets or unsets all three variables, so no value from an earlier case leaks
        // into a later one.
        for (int i = 0; i < 3; ++i) {
            if (values[i]) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
        EXPECT_EQ(BMCurrencyFormat::userLocaleName(), c.expected);
    }
    for (int i = 0; i < 3; ++i) {
        if (wasSet[static_cast<std::size_t>(i)]) {
            setenv(names[i], saved[static_cast<std::size_t>(i)].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}
