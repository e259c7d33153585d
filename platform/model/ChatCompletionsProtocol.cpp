/*
 * Translates between the product's generation types and the JSON of a chat-completions style HTTP
 * API, with no I/O of its own. It builds request bodies: a strict JSON schema, a system message
 * that can repeat it, chat and embedding requests, and wire text. It parses reply bodies and
 * stream events, and rejects any shape it does not expect with nullopt instead of throwing. Model
 * output is checked against the schema field by field before it is handed on.
 */
#include "model/ChatCompletionsProtocol.h"

#include <cmath>
#include <limits>

namespace {

const char* jsonTypeName(GenerationFieldType type) {
    switch (type) {
    case GenerationFieldType::string:
        return "string";
    case GenerationFieldType::number:
        return "number";
    case GenerationFieldType::integer:
        return "integer";
    case GenerationFieldType::boolean:
        return "boolean";
    case GenerationFieldType::stringList:
        return "array";
    }
    return "string";
}

// Parses without throwing: malformed text gives a value that is neither an object nor an array, so
// every caller's shape check rejects it.
Json parsed(std::string_view text) {
    return Json::parse(text, nullptr, false);
}

bool conforms(const Json& value, GenerationFieldType type) {
    switch (type) {
    case GenerationFieldType::string:
        return value.is_string();
    case GenerationFieldType::number:
        return value.is_number();
    case GenerationFieldType::integer:
        if (value.is_number_integer()) {
            return true;
        }
        if (value.is_number_float()) {
            // "3.0" is a whole number; 3.5, infinities and values beyond 64 bits are not.
            const double number = value.get<double>();
            // The bound keeps the later cast to int64_t in range: 9.2e18 lies just under its
            // maximum of about 9.22e18.
            return std::isfinite(number) && std::floor(number) == number &&
                   std::fabs(number) < 9.2e18;
        }
        return false;
    case GenerationFieldType::boolean:
        return value.is_boolean();
    case GenerationFieldType::stringList:
        // Lists are checked element by element, so one non-string entry fails the whole field; an
        // empty list passes.
        if (!value.is_array()) {
            return false;
        }
        for (const Json& element : value) {
            if (!element.is_string()) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Only a whole float in an integer field changes: 3.0 becomes the integer 3 when dumped;
// conforms() must have passed first for the cast to be in range.
Json normalized(const Json& value, GenerationFieldType type) {
    if (type == GenerationFieldType::integer && value.is_number_float()) {
        return static_cast<int64_t>(value.get<double>());
    }
    return value;
}

} // namespace

// Compact output with non-ASCII characters written as they are; invalid UTF-8 in a string is
// replaced instead of making dump throw.
std::string ChatCompletionsProtocol::wireText(const Json& body) {
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Every field is listed as required and no other property is allowed, so a strict server must
// return exactly the schema's fields; e.g. a stringList field "tags" becomes
// {"type":"array","items":{"type":"string"}}.
Json ChatCompletionsProtocol::jsonSchema(const GenerationSchema& schema) {
    Json properties = Json::object();
    Json required = Json::array();
    for (const GenerationField& field : schema.fields) {
        Json property = {{"type", jsonTypeName(field.type)}};
        if (field.type == GenerationFieldType::stringList) {
            property["items"] = {{"type", "string"}};
        }
        if (!field.description.empty()) {
            property["description"] = field.description;
        }
        properties[field.name] = std::move(property);
        required.push_back(field.name);
    }
    return {{"type", "object"},
            {"properties", std::move(properties)},
            {"required", std::move(required)},
            {"additionalProperties", false}};
}

// Returns the instructions unchanged when includeSchema is false; otherwise appends the schema
// text, separated by a blank line only if there were instructions.
std::string ChatCompletionsProtocol::systemMessage(std::string_view instructions,
                                                   const GenerationSchema& schema,
                                                   bool includeSchema) {
    std::string message(instructions);
    if (includeSchema) {
        if (!message.empty()) {
            message += "\n\n";
        }
        message += "Respond with one JSON object that follows this JSON schema:\n";
        message += jsonSchema(schema).dump();
    }
    return message;
}

Json ChatCompletionsProtocol::chatRequest(
    std::string_view model, const Json& messages, const GenerationSchema& schema,
    const std::vector<std::shared_ptr<LanguageModelTool>>& tools, bool stream) {
    Json request = {{"model", model}, {"messages", messages}};
    // The response format is sent even when the schema is also in the prompt; a schema without a
    // name is sent as "Result".
    request["response_format"] = {
        {"type", "json_schema"},
        {"json_schema",
         {{"name", schema.name.empty() ? std::string("Result") : schema.name},
          {"strict", true},
          {"schema", jsonSchema(schema)}}}};
    // With no tools the key is left out entirely; each tool's parameters go through the same
    // jsonSchema() as results.
    if (!tools.empty()) {
        Json list = Json::array();
        for (const auto& tool : tools) {
            list.push_back({{"type", "function"},
                            {"function",
                             {{"name", tool->name()},
                              {"description", tool->description()},
                              {"parameters", jsonSchema(tool->parameters())}}}});
        }
        request["tools"] = std::move(list);
    }
    request["stream"] = stream;
    return request;
}

// Returns ids in reply order, skipping entries without a non-empty string id; an unparseable or
// unexpected body gives an empty list, the same as a server with no models.
std::vector<std::string> ChatCompletionsProtocol::modelIds(std::string_view body) {
    std::vector<std::string> ids;
    Json reply = parsed(body);
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_array()) {
        return ids;
    }
    for (const Json& entry : reply["data"]) {
        if (entry.is_object() && entry.contains("id") && entry["id"].is_string() &&
            !entry["id"].get<std::string>().empty()) {
            ids.push_back(entry["id"].get<std::string>());
        }
    }
    return ids;
}

// Reads only the first choice. One malformed tool call rejects the whole reply. A reply needs at
// least one tool call or string content, so null content with no tool calls yields nullopt.
std::optional<ChatCompletionsProtocol::AssistantReply>
ChatCompletionsProtocol::assistantReply(std::string_view body) {
    Json reply = parsed(body);
    if (!reply.is_object() || !reply.contains("choices") || !reply["choices"].is_array() ||
        reply["choices"].empty()) {
        return std::nullopt;
    }
    const Json& choice = reply["choices"][0];
    if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object()) {
        return std::nullopt;
    }
    AssistantReply result;
    result.message = choice["message"];
    const Json& message = result.message;
    if (message.contains("tool_calls") && message["tool_calls"].is_array()) {
        for (const Json& call : message["tool_calls"]) {
            if (!call.is_object() || !call.contains("function") || !call["function"].is_object()) {
                return std::nullopt;
            }
            const Json& function = call["function"];
            if (!function.contains("name") || !function["name"].is_string()) {
                return std::nullopt;
            }
            ToolCall parsedCall;
            parsedCall.name = function["name"].get<std::string>();
            if (call.contains("id") && call["id"].is_string()) {
                parsedCall.id = call["id"].get<std::string>();
            }
            // The protocol sends arguments as JSON text; some servers send the object itself.
            if (function.contains("arguments") && function["arguments"].is_string()) {
                parsedCall.argumentsJson = function["arguments"].get<std::string>();
            } else if (function.contains("arguments") && function["arguments"].is_object()) {
                parsedCall.argumentsJson = function["arguments"].dump();
            } else {
                // Missing or unusable arguments are treated as an empty object.
                parsedCall.argumentsJson = "{}";
            }
            result.toolCalls.push_back(std::move(parsedCall));
        }
    }
    if (message.contains("content") && message["content"].is_string()) {
        result.content = message["content"].get<std::string>();
    }
    if (result.toolCalls.empty() && !result.content) {
        return std::nullopt;
    }
    return result;
}

// Rebuilds the object from the schema's fields only: extra fields the model added are dropped, and
// one missing or mistyped field fails the whole result. With an empty schema, any object gives
// "{}".
std::optional<std::string>
ChatCompletionsProtocol::conformingObject(std::string_view text, const GenerationSchema& schema) {
    Json value = parsed(text);
    if (!value.is_object()) {
        return std::nullopt;
    }
    Json result = Json::object();
    for (const GenerationField& field : schema.fields) {
        auto found = value.find(field.name);
        if (found == value.end() || !conforms(*found, field.type)) {
            return std::nullopt;
        }
        result[field.name] = normalized(*found, field.type);
    }
    return result.dump();
}

// Unlike conformingObject, missing or not-yet-valid fields are just left out; e.g.
// {"title":"Ma","count":"4"} with count an integer gives {"title":"Ma"}. Only text that is not an
// object yields nullopt.
std::optional<std::string>
ChatCompletionsProtocol::conformingPartial(std::string_view partialObject,
                                           const GenerationSchema& schema) {
    Json value = parsed(partialObject);
    if (!value.is_object()) {
        return std::nullopt;
    }
    Json result = Json::object();
    for (const GenerationField& field : schema.fields) {
        auto found = value.find(field.name);
        if (found != value.end() && conforms(*found, field.type)) {
            result[field.name] = normalized(*found, field.type);
        }
    }
    return result.dump();
}

// Turns one server-sent event's data into a delta; an event with an empty choices array is valid
// but carries nothing and is not finished.
std::optional<ChatCompletionsProtocol::StreamDelta>
ChatCompletionsProtocol::streamDelta(std::string_view eventData) {
    Json event = parsed(eventData);
    if (!event.is_object() || !event.contains("choices") || !event["choices"].is_array()) {
        return std::nullopt;
    }
    StreamDelta result;
    if (event["choices"].empty()) {
        return result; // e.g. a closing usage report
    }
    const Json& choice = event["choices"][0];
    if (!choice.is_object()) {
        return std::nullopt;
    }
    if (choice.contains("delta") && choice["delta"].is_object()) {
        const Json& delta = choice["delta"];
        if (delta.contains("tool_calls") && !delta["tool_calls"].is_null()) {
            return std::nullopt; // a streamed request offers no tools to call
        }
        if (delta.contains("content") && delta["content"].is_string()) {
            result.content = delta["content"].get<std::string>();
        }
    }
    // Only a string finish_reason counts; a null or absent one leaves the delta unfinished.
    result.finished = choice.contains("finish_reason") && choice["finish_reason"].is_string();
    return result;
}

Json ChatCompletionsProtocol::embeddingsRequest(std::string_view model,
                                                const std::vector<std::string>& inputs) {
    return {{"model", model}, {"input", inputs}};
}

// Returns one vector per input, in input order, or nullopt on any bad entry. Because the entry
// count must equal expectedCount and repeated indices are rejected, every slot is filled exactly
// once.
std::optional<std::vector<std::vector<double>>>
ChatCompletionsProtocol::embeddingVectors(std::string_view body, std::size_t expectedCount) {
    Json reply = parsed(body);
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_array() ||
        reply["data"].size() != expectedCount) {
        return std::nullopt;
    }
    std::vector<std::vector<double>> vectors(expectedCount);
    std::vector<bool> seen(expectedCount, false);
    std::size_t position = 0;
    for (const Json& entry : reply["data"]) {
        if (!entry.is_object() || !entry.contains("embedding") || !entry["embedding"].is_array()) {
            return std::nullopt;
        }
        // Entries carry their input's index; without one, their position counts.
        std::size_t index = position++;
        if (entry.contains("index")) {
            // A negative, fractional or non-numeric index, or one past the inputs, fails the
            // reply.
            if (!entry["index"].is_number_unsigned() ||
                entry["index"].get<std::size_t>() >= expectedCount) {
                return std::nullopt;
            }
            index = entry["index"].get<std::size_t>();
        }
        if (seen[index]) {
            return std::nullopt;
        }
        seen[index] = true;
        for (const Json& component : entry["embedding"]) {
            if (!component.is_number()) {
                return std::nullopt;
            }
            vectors[index].push_back(component.get<double>());
        }
    }
    return vectors;
}
