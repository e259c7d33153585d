#include "CliRun.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

namespace {

const bool kLocaleFixed = [] { return setenv("LC_ALL", "en_US.UTF-8", 1) == 0; }();

} // namespace

TEST(SelfCheck, PrintsOneStatusLineAndSucceeds) {
    ASSERT_TRUE(kLocaleFixed);
    // Also when other arguments come with it; and without a display to open.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--self-check"},
          std::vector<std::string>{"compare", "--self-check", "x"}}) {
        CliRun run = CliRun::of(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::smatch parts;
        const std::regex line("SELF_CHECK_OK \\| schedules=(\\d+) \\| tampering_blocked=(\\d+) "
                              "\\| diff=(.+) \\| redacted=(\\d+)\n");
        ASSERT_TRUE(std::regex_match(run.out, parts, line)) << run.out;
        // The baseline sample quote has one fee schedule and one planted instruction; the
        // revised invoice raises the headline amount; the sample line has an SSN and a key.
        EXPECT_EQ(parts[1], "1");
        EXPECT_EQ(parts[2], "1");
        EXPECT_EQ(parts[3].str().rfind("Increased from $", 0), 0u) << parts[3];
        EXPECT_NE(parts[3].str().find(" added \u00B7 "), std::string::npos);
        EXPECT_EQ(parts[4], "2");
    }
}
