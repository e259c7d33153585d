/*
 * Checks the context packer, which fits prioritised, optionally titled text segments into a token
 * budget, and the text limiter. Segments are trimmed and rendered as an optional "## header" line
 * plus content. pack visits them by priority and includes, trims or drops each against the
 * budget's target prompt tokens. It then renders the kept segments in caller order, joined by the
 * separator. Token estimates are UTF-8 bytes over four, rounded up, and each result records
 * included, trimmed and dropped keys.
 */
#include "runtime/BrindlemarContextPacker.h"
#include "runtime/BrindlemarContextTextLimiter.h"
#include "runtime/TextUnits.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Priority = BrindlemarContextPriority;
using BrindlemarContextPacker::estimatedTokens;
using BrindlemarContextPacker::pack;

// Target of 1,500 prompt tokens within a 4,096-token window, with 700 reserved for the response.
const BrindlemarContextBudget kBriefBudget(4096, 1500, 700);

// `lines` lines of `width` letters each, numbered so that cut points are visible.
std::string lines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = "L" + std::to_string(i) + " ";
        // resize pads with 'x' up to width, or cuts the label if it is longer, so every line has
        // exactly width characters before its newline, 80 bytes for width 79.
        line.resize(static_cast<std::size_t>(width), 'x');
        text += line + "\n";
    }
    return text;
}

// Content is `bytes` ASCII letters with no header, so its estimate is bytes / 4 rounded up; for
// example, 404 bytes give 101 tokens.
BrindlemarContextSegment plain(const char* key, Priority priority, std::size_t bytes) {
    return BrindlemarContextSegment(key, priority, std::nullopt, std::string(bytes, 'a'));
}

// A plain string estimates to at least 1: "abcde" is 5 bytes, 2 tokens, and three two-byte
// accented letters are 6 bytes, 2 tokens. A segment whose content trims to nothing estimates to 0,
// unlike the empty string.
TEST(BrindlemarContextPacker, TokenEstimates) {
    struct Case {
        const char* text;
        int64_t tokens;
    };
    const Case cases[] = {{"", 1}, {"abcd", 1}, {"abcde", 2}, {"\u00e9\u00e9\u00e9", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(estimatedTokens(c.text), c.tokens);
    }
    EXPECT_EQ(estimatedTokens(BrindlemarContextSegment("k", Priority::high, std::nullopt, "  ")),
              0);
    // The header counts: "## Title\nabc" is 12 bytes.
    EXPECT_EQ(estimatedTokens(BrindlemarContextSegment("k", Priority::high, "Title", "abc")), 3);
}

// Key, header and content are trimmed. A header renders as "## " plus the header and a newline, an
// empty header renders like no header, and a header with empty content renders as the header line
// alone. JSON uses field order, stores priority as a number (required is 0) and omits header when
// absent.
TEST(BrindlemarContextPacker, SegmentsAreTrimmedAndRendered) {
    const BrindlemarContextSegment segment(" title ", Priority::required, " Page Title\n",
                                           "\n Lease terms \n");
    EXPECT_EQ(segment.key(), "title");
    EXPECT_EQ(segment.rendered(), "## Page Title\nLease terms");
    EXPECT_EQ(BrindlemarContextSegment("k", Priority::high, "", "body").rendered(), "body");
    EXPECT_EQ(BrindlemarContextSegment("k", Priority::high, "H", "").rendered(), "## H");

    const Json j = segment;
    EXPECT_EQ(j.dump(),
              R"({"key":"title","priority":0,"header":"Page Title","content":"Lease terms"})");
    EXPECT_EQ(j.get<BrindlemarContextSegment>(), segment);
    EXPECT_FALSE(BrindlemarContextSegment("k", Priority::high, std::nullopt, "x")
                     .toJson()
                     .contains("header"));
}

TEST(BrindlemarContextPacker, BodyThatDoesNotFitIsTrimmedToTheRoomLeft) {
    // The title renders to exactly 40 bytes (10 tokens); the body is far over the 1,490 left.
    const BrindlemarContextSegment title("title", Priority::required, "Page Title",
                                         std::string(26, 't'));
    ASSERT_EQ(estimatedTokens(title), 10);
    const BrindlemarContextSegment body("body", Priority::high, "Sanitized Page Content",
                                        lines(120, 79));
    // With 1,490 tokens left, the body is cut to at most 1,490 × 4 characters, ends with the trim
    // marker and keeps 8 of its 120 lines.
    const BrindlemarPackedContext packed = pack({title, body}, kBriefBudget, "\n\n");

    EXPECT_TRUE(packed.wasTrimmed);
    EXPECT_EQ(packed.includedSegmentKeys, (std::vector<std::string>{"title", "body"}));
    EXPECT_EQ(packed.trimmedSegmentKeys, (std::vector<std::string>{"body"}));
    EXPECT_TRUE(packed.droppedSegmentKeys.empty());

    // The prompt must begin with the title, the separator and the body's header, so everything
    // after this prefix is the body's content.
    const std::string prefix = title.rendered() + "\n\n## Sanitized Page Content\n";
    ASSERT_EQ(packed.renderedPrompt.rfind(prefix, 0), 0u);
    const std::string content = packed.renderedPrompt.substr(prefix.size());
    EXPECT_LE(TextUnits::characterCount(content), 1490u * 4);
    EXPECT_TRUE(content.ends_with("... [trimmed]"));
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 7); // 8 lines
    // The total is the estimate of the final prompt, so separator and header bytes count too.
    EXPECT_EQ(packed.estimatedTotalTokens, estimatedTokens(packed.renderedPrompt));
}

// The budget target is 100 tokens. A required segment over the limit is still included whole. An
// optional segment is dropped rather than trimmed: 404 bytes are 101 tokens against 100. Others
// are trimmed only when enough room is left. After 340 required bytes (85 tokens) 15 tokens remain
// and the high segment is dropped. After 336 bytes (84 tokens) 16 remain and the normal one is
// trimmed. A dropped segment does not stop later ones, so the 40-byte (10-token) segment still
// fits.
TEST(BrindlemarContextPacker, PastTheLimitEachPriorityHasItsRule) {
    const BrindlemarContextBudget budget(1000, 100, 100);
    struct Case {
        const char* name;
        std::vector<BrindlemarContextSegment> segments;
        std::vector<std::string> included, trimmed, dropped;
    };
    const std::vector<Case> cases = {
        {"required larger than the limit is included whole",
         {plain("big", Priority::required, 2000)},
         {"big"},
         {},
         {}},
        {"optional that does not fit is dropped with 100 tokens left",
         {plain("extra", Priority::optional, 404)},
         {},
         {},
         {"extra"}},
        {"15 tokens left: dropped",
         {plain("first", Priority::required, 340), plain("second", Priority::high, 400)},
         {"first"},
         {},
         {"second"}},
        {"16 tokens left: trimmed",
         {plain("first", Priority::required, 336), plain("second", Priority::normal, 400)},
         {"first", "second"},
         {"second"},
         {}},
        {"a later small segment still fits after a dropped one",
         {plain("extra", Priority::optional, 600), plain("small", Priority::optional, 40)},
         {"small"},
         {},
         {"extra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BrindlemarPackedContext packed = pack(c.segments, budget, "\n\n");
        EXPECT_EQ(packed.includedSegmentKeys, c.included);
        EXPECT_EQ(packed.trimmedSegmentKeys, c.trimmed);
        EXPECT_EQ(packed.droppedSegmentKeys, c.dropped);
        EXPECT_EQ(packed.wasTrimmed, !c.trimmed.empty() || !c.dropped.empty());
    }
}

// The target is 6 tokens. Visited by priority, title (5 bytes, 2 tokens) and then body (9 bytes, 3
// tokens) fit, and the 19-byte note (5 tokens) does not. The blank segment has a header only, so
// it is neither included nor dropped. The prompt still follows input order, putting body before
// title.
TEST(BrindlemarContextPacker, PromptKeepsCallerOrderWhileVisitingByPriority) {
    const BrindlemarContextBudget budget(1000, 6, 10);
    // The optional note comes first in the input but is visited last, when the budget is gone.
    const std::vector<BrindlemarContextSegment> segments = {
        BrindlemarContextSegment("note", Priority::optional, std::nullopt, "a note that is long"),
        BrindlemarContextSegment("body", Priority::normal, std::nullopt, "body text"),
        BrindlemarContextSegment("title", Priority::required, std::nullopt, "title"),
        BrindlemarContextSegment("blank", Priority::required, "Header", " \n "),
    };
    const BrindlemarPackedContext packed = pack(segments, budget, "\n\n");
    EXPECT_EQ(packed.includedSegmentKeys, (std::vector<std::string>{"title", "body"}));
    EXPECT_EQ(packed.droppedSegmentKeys, (std::vector<std::string>{"note"}));
    EXPECT_EQ(packed.renderedPrompt, "body text\n\ntitle");
}

// A segment with a header but no content yields a default packed context, the same as having no
// input at all.
TEST(BrindlemarContextPacker, EmptyInputsAndEverythingDropped) {
    const BrindlemarPackedContext none =
        pack({BrindlemarContextSegment("k", Priority::high, "H", "")}, kBriefBudget, "\n\n");
    EXPECT_EQ(none, BrindlemarPackedContext{});

    const BrindlemarPackedContext dropped =
        pack({plain("a", Priority::optional, 8000)}, BrindlemarContextBudget(100, 10, 10), "\n\n");
    EXPECT_EQ(dropped.renderedPrompt, "");
    EXPECT_EQ(dropped.estimatedTotalTokens, 1); // a segment had content
    EXPECT_TRUE(dropped.wasTrimmed);

    const Json j = dropped;
    EXPECT_EQ(j.get<BrindlemarPackedContext>(), dropped);
}

// Result fields, in order: limited text, count of non-blank input lines, count of kept lines,
// whether the line limit was hit, and whether the character limit was hit. Kept lines are trimmed
// and joined by the separator, with the marker appended directly. When characters run out, the
// marker counts toward the limit ("abcd.." is 6) and is itself cut when longer ("[cu"). Characters
// are grapheme clusters, so each emoji with its skin tone and the accented e count as one.
TEST(BrindlemarContextTextLimiter, Limits) {
    struct Case {
        const char* name;
        std::string text;
        int64_t maxCharacters, maxLines;
        const char* marker;
        BrindlemarContextTextLimitResult expected;
    };
    const Case cases[] = {
        {"fits: lines trimmed, blanks dropped",
         " a \n\n  b\n",
         100,
         5,
         "~",
         {"a b", 2, 2, false, false}},
        {"line limit: marker follows directly",
         "one\ntwo\nthree",
         1000,
         2,
         "... [trimmed]",
         {"one two... [trimmed]", 3, 2, true, false}},
        {"character limit", "abcdefghij", 6, 5, "..", {"abcd..", 1, 1, false, true}},
        {"marker longer than the limit", "abcdefghij", 3, 5, "[cut]", {"[cu", 1, 1, false, true}},
        {"zero characters", "abcdefghij", 0, 5, "..", {"", 1, 1, false, true}},
        {"zero lines", "abc", 10, 0, "..", {"", 1, 0, true, false}},
        {"graphemes count once",
         "\U0001F44D\U0001F3FD\U0001F44D\U0001F3FDe\u0301xyz",
         4,
         5,
         ".",
         {"\U0001F44D\U0001F3FD\U0001F44D\U0001F3FDe\u0301.", 1, 1, false, true}},
        {"empty text", "", 10, 3, "..", {"", 0, 0, false, false}},
        {"blank lines past the kept ones are not counted",
         "a\nb\n \t\n\u00a0\u2003\nc\n",
         10,
         1,
         "~",
         {"a~", 3, 1, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            BrindlemarContextTextLimiter::limit(c.text, c.maxCharacters, c.maxLines, " ", c.marker),
            c.expected);
    }
}

} // namespace
