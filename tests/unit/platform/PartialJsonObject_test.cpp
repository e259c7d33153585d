/*
 * Checks that PartialJsonObject::complete turns a streamed prefix of a JSON object into a closed
 * object, or returns nothing when the text cannot be the start of one. The table shows the rules:
 * whole members are kept. A half-written key, number or literal is dropped together with a
 * trailing comma. An open string or list is closed where it stands, and an escape cut short is
 * removed.
 */
#include "model/PartialJsonObject.h"

#include <gtest/gtest.h>

namespace {

struct PrefixCase {
    const char* name;
    const char* prefix;
    const char* expected; // nullptr: not the start of an object
};

TEST(PartialJsonObject, ClosesWhatHasBeenWrittenSoFar) {
    const PrefixCase cases[] = {
        {"nothing yet", "", nullptr},
        {"not an object", "[\"a\"", nullptr},
        {"prose before the object", "Sure! {\"a\":1}", nullptr},
        {"opening brace", "  {", "{}"},
        {"key being written", "{\"layoutHea", "{}"},
        {"key without value", "{\"layoutHeadline\":", "{}"},
        {"value being written", "{\"layoutHeadline\":\"Deposit Ret",
         R"({"layoutHeadline":"Deposit Ret"})"},
        {"complete member and comma", R"({"a":"x",)", R"({"a":"x"})"},
        {"second key being written", R"({"a":"x","b)", R"({"a":"x"})"},
        {"half a number", R"({"a":"x","n":12.)", R"({"a":"x"})"},
        {"half a literal", R"({"a":"x","t":tr)", R"({"a":"x"})"},
        {"whole number", R"({"n":12)", R"({"n":12})"},
        {"list being written", R"({"t":["one","tw)", R"({"t":["one","tw"]})"},
        {"list after a comma", R"({"t":["one",)", R"({"t":["one"]})"},
        {"list just opened", R"({"t":[)", R"({"t":[]})"},
        {"escape cut short", R"({"a":"say \)", R"({"a":"say "})"},
        {"unicode escape cut short", R"({"a":"caf\u00)", R"({"a":"caf"})"},
        {"complete escape", R"({"a":"a \"quote\" b)", R"({"a":"a \"quote\" b"})"},
        {"brace inside a string", R"({"a":"{[,)", R"({"a":"{[,"})"},
        {"complete object", R"({"a":"x"})", R"({"a":"x"})"},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> completed = PartialJsonObject::complete(c.prefix);
        if (c.expected == nullptr) {
            // The streamed message is evaluated only when the expectation fails, which is when the
            // optional holds a value, so this never dereferences an empty result.
            EXPECT_FALSE(completed.has_value()) << *completed;
        } else {
            // ASSERT returns from the whole test on failure, so the comparison below only runs on
            // a present value.
            ASSERT_TRUE(completed.has_value());
            EXPECT_EQ(*completed, c.expected);
        }
    }
}

} // namespace
