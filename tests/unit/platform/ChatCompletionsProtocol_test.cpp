/*
 * Checks the chat-completions helpers with no network. The helpers turn a GenerationSchema into a
 * JSON schema, accept model text only when it is an object of that schema, read an assistant
 * reply's content or tool calls, and order embedding vectors by index. Each test feeds literal
 * JSON text and compares exact output, so key order and number formatting are part of what is
 * checked.
 */
#include "model/ChatCompletionsProtocol.h"

#include <gtest/gtest.h>

namespace {

// One field of each field type; days has an empty description, which the JSON schema test expects
// to be left out rather than sent as an empty string.
GenerationSchema briefSchema() {
    return {"GuidedBrowserPageBrief",
            {{"headline", GenerationFieldType::string, "Crisp headline."},
             {"takeaways", GenerationFieldType::stringList, "Three takeaways."},
             {"days", GenerationFieldType::integer, ""},
             {"amount", GenerationFieldType::number, "Amount."},
             {"fair", GenerationFieldType::boolean, "Fair."}}};
}

TEST(ChatCompletionsProtocol, JsonSchemaCarriesTypesAndGuideDescriptions) {
    // The expected text is a byte-for-byte dump, so properties follow the field order, a string
    // list is an array of strings, every field is required and no other keys are allowed.
    Json schema = ChatCompletionsProtocol::jsonSchema(briefSchema());
    EXPECT_EQ(
        schema.dump(),
        R"({"type":"object","properties":{)"
        R"("headline":{"type":"string","description":"Crisp headline."},)"
        R"("takeaways":{"type":"array","items":{"type":"string"},"description":"Three takeaways."},)"
        R"("days":{"type":"integer"},)"
        R"("amount":{"type":"number","description":"Amount."},)"
        R"("fair":{"type":"boolean","description":"Fair."}},)"
        R"("required":["headline","takeaways","days","amount","fair"],)"
        R"("additionalProperties":false})");
}

struct ObjectCase {
    const char* name;
    const char* text;
    const char* expected; // nullptr: does not decode into the schema
};

// conformingObject returns the object re-serialized in schema field order with unknown keys
// dropped, or nothing when any field is missing or of the wrong type.
TEST(ChatCompletionsProtocol, OnlyObjectsOfTheSchemaAreAccepted) {
    // A whole number written as 30.0 is accepted for an integer field and written back as 30,
    // while 30.5 is rejected; a number field keeps 1 as 1.
    const ObjectCase cases[] = {
        {"every field, extra key dropped, schema order",
         R"({"fair":true,"extra":1,"amount":2.5,"days":30,"takeaways":["a"],"headline":"H"})",
         R"({"headline":"H","takeaways":["a"],"days":30,"amount":2.5,"fair":true})"},
        {"whole number written with a fraction",
         R"({"headline":"H","takeaways":[],"days":30.0,"amount":1,"fair":false})",
         R"({"headline":"H","takeaways":[],"days":30,"amount":1,"fair":false})"},
        {"fractional integer",
         R"({"headline":"H","takeaways":[],"days":30.5,"amount":1,"fair":false})", nullptr},
        {"missing field", R"({"headline":"H","takeaways":[],"days":1,"amount":1})", nullptr},
        {"list of non-texts", R"({"headline":"H","takeaways":[1],"days":1,"amount":1,"fair":true})",
         nullptr},
        {"text where a list belongs",
         R"({"headline":"H","takeaways":"a","days":1,"amount":1,"fair":true})", nullptr},
        {"null text", R"({"headline":null,"takeaways":[],"days":1,"amount":1,"fair":true})",
         nullptr},
        {"number as text", R"({"headline":"H","takeaways":[],"days":1,"amount":"1","fair":true})",
         nullptr},
        {"an array", R"([{"headline":"H"}])", nullptr},
        {"prose", "Here is the brief: headline H", nullptr},
        {"truncated", R"({"headline":"H","takeaways":[)", nullptr},
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> object =
            ChatCompletionsProtocol::conformingObject(c.text, briefSchema());
        if (c.expected == nullptr) {
            // The streamed *object is evaluated only when the expectation fails, which is exactly
            // when object holds a value.
            EXPECT_FALSE(object.has_value()) << *object;
        } else {
            ASSERT_TRUE(object.has_value());
            EXPECT_EQ(*object, c.expected);
        }
    }
}

// Content text is passed through without being parsed; here it is the two characters {}.
TEST(ChatCompletionsProtocol, AssistantReplyReadsContentOrToolCalls) {
    auto content = ChatCompletionsProtocol::assistantReply(
        R"({"choices":[{"message":{"role":"assistant","content":"{}"}}]})");
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->content, "{}");
    EXPECT_TRUE(content->toolCalls.empty());

    // Arguments sent as an object instead of JSON text are taken as they are.
    auto tools = ChatCompletionsProtocol::assistantReply(
        R"({"choices":[{"message":{"role":"assistant","content":null,"tool_calls":[)"
        R"({"id":"c1","type":"function","function":{"name":"a","arguments":"{\"x\":1}"}},)"
        R"({"id":"c2","type":"function","function":{"name":"b","arguments":{"y":2}}}]}}]})");
    ASSERT_TRUE(tools.has_value());
    ASSERT_EQ(tools->toolCalls.size(), 2u);
    EXPECT_EQ(tools->toolCalls[0].argumentsJson, R"({"x":1})");
    EXPECT_EQ(tools->toolCalls[1].id, "c2");
    // The object form comes back dumped as compact JSON text, the same shape the string form
    // already had.
    EXPECT_EQ(tools->toolCalls[1].argumentsJson, R"({"y":2})");

    // Each is rejected: empty text, no choices key, an empty choices list, a message with neither
    // content nor tool calls, and a tool call whose function has no name.
    for (const char* bad : {"", "{}", R"({"choices":[]})", R"({"choices":[{"message":{}}]})",
                            R"({"choices":[{"message":{"tool_calls":[{"function":{}}]}}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ChatCompletionsProtocol::assistantReply(bad).has_value());
    }
}

// Vectors are placed by their index field, not their position in data, and the count must equal
// the number asked for, here 2.
TEST(ChatCompletionsProtocol, EmbeddingVectorsFollowTheirIndexes) {
    auto vectors = ChatCompletionsProtocol::embeddingVectors(
        R"({"data":[{"index":1,"embedding":[0.5]},{"index":0,"embedding":[1,2]}]})", 2);
    ASSERT_TRUE(vectors.has_value());
    EXPECT_EQ((*vectors)[0], (std::vector<double>{1, 2}));
    EXPECT_EQ((*vectors)[1], (std::vector<double>{0.5}));

    // Each fails: one vector for two inputs, a repeated index, an index past the count, and
    // entries with no index whose embedding holds text.
    for (const char* bad : {R"({"data":[{"index":0,"embedding":[1]}]})",
                            R"({"data":[{"index":0,"embedding":[1]},{"index":0,"embedding":[2]}]})",
                            R"({"data":[{"index":5,"embedding":[1]},{"index":0,"embedding":[2]}]})",
                            R"({"data":[{"embedding":["x"]},{"embedding":[2]}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ChatCompletionsProtocol::embeddingVectors(bad, 2).has_value());
    }
}

} // namespace
