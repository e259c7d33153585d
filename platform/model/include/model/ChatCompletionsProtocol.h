#pragma once

#include "platform/GenerationSchema.h"
#include "platform/LanguageModelTool.h"
#include "runtime/Json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The OpenAI-compatible chat-completions wire format, as far as the product speaks it: request
// bodies with a JSON-schema response format and function tools, and the pieces of replies
// (model lists, messages, tool calls, stream deltas, embeddings). Pure functions; every reader
// treats the server's text as untrusted and answers nullopt for anything unexpected.
namespace ChatCompletionsProtocol {

// A request body as sent: compact JSON, with any invalid UTF-8 in page text replaced rather
// than failing the request.
std::string wireText(const Json& body);

// {"type":"object","properties":{…},"required":[…],"additionalProperties":false}, each
// property carrying its guide description.
Json jsonSchema(const GenerationSchema& schema);

// The system message: the instructions, and the schema spelled out when asked for.
std::string systemMessage(std::string_view instructions, const GenerationSchema& schema,
                          bool includeSchema);

// A chat-completions request body. `tools` may be empty (no "tools" key then).
Json chatRequest(std::string_view model, const Json& messages, const GenerationSchema& schema,
                 const std::vector<std::shared_ptr<LanguageModelTool>>& tools, bool stream);

// The ids of `GET /models` ({"data":[{"id":…},…]}), in order; empty for anything else.
std::vector<std::string> modelIds(std::string_view body);

struct ToolCall {
    std::string id;
    std::string name;
    std::string argumentsJson; // as the model wrote it
};

// What the first choice of a non-streamed reply says: either text content or tool calls.
struct AssistantReply {
    std::optional<std::string> content;
    std::vector<ToolCall> toolCalls;
    Json message; // the assistant message itself, to send back with tool results
};
std::optional<AssistantReply> assistantReply(std::string_view body);

// `text` decoded as a JSON object with every field of `schema` present and of its type (an
// integer field accepts only whole numbers); the result holds exactly the schema's fields, in
// schema order, as JSON text. nullopt otherwise.
std::optional<std::string> conformingObject(std::string_view text, const GenerationSchema& schema);

// The fields of a partial object (see PartialJsonObject) that belong to `schema` and already
// have their type, in schema order, as JSON text; nullopt when `partialObject` is not an object.
std::optional<std::string> conformingPartial(std::string_view partialObject,
                                             const GenerationSchema& schema);

// One event of a streamed reply: the text piece of the first choice's delta ("" when the event
// carries none), or nullopt when the event is not a chat-completion chunk or asks for tools.
struct StreamDelta {
    std::string content;
    bool finished = false; // the choice reported a finish reason
};
std::optional<StreamDelta> streamDelta(std::string_view eventData);

// The request body of `POST /embeddings` and the vectors of its reply, in input order; nullopt
// when the reply does not give exactly one vector per input.
Json embeddingsRequest(std::string_view model, const std::vector<std::string>& inputs);
std::optional<std::vector<std::vector<double>>> embeddingVectors(std::string_view body,
                                                                 std::size_t expectedCount);

} // namespace ChatCompletionsProtocol
