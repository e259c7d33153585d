/*
 * Runs one request against the loopback server, either as a single reply or as a stream. The
 * public methods wrap the private ones and turn any exception into nullopt. respondOrThrow keeps a
 * growing message list: when the model asks for tools, it appends the assistant message and one
 * tool message per call, then asks again, for at most maxToolRounds rounds. streamOrThrow offers
 * no tools. It adds up the text pieces, sends each new schema-conforming partial object to the
 * caller, and checks the full text against the schema only if the stream finished properly.
 */
#include "LoopbackModelSession.h"

#include "model/ChatCompletionsProtocol.h"
#include "model/LoopbackHttp.h"
#include "model/PartialJsonObject.h"

namespace {

// The system message is left out when it is empty, so the user prompt may be the only message.
Json openingMessages(std::string_view instructions, std::string_view prompt,
                     const GenerationSchema& schema, const GenerationOptions& options) {
    Json messages = Json::array();
    std::string system =
        ChatCompletionsProtocol::systemMessage(instructions, schema, options.includeSchemaInPrompt);
    if (!system.empty()) {
        messages.push_back({{"role", "system"}, {"content", system}});
    }
    messages.push_back({{"role", "user"}, {"content", prompt}});
    return messages;
}

} // namespace

LoopbackModelSession::LoopbackModelSession(std::shared_ptr<LoopbackModelClient::Shared> shared,
                                           std::vector<std::shared_ptr<LanguageModelTool>> tools,
                                           std::string instructions)
    : m_shared(std::move(shared)), m_tools(std::move(tools)),
      m_instructions(std::move(instructions)) {}

std::optional<std::string> LoopbackModelSession::respond(std::string_view prompt,
                                                         const GenerationSchema& schema,
                                                         const GenerationOptions& options,
                                                         std::stop_token stop) {
    // Model output is data: whatever the server sends, the worst outcome is "nothing".
    try {
        return respondOrThrow(prompt, schema, options, stop);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> LoopbackModelSession::streamResponse(std::string_view prompt,
                                                                const GenerationSchema& schema,
                                                                const PartialHandler& onPartial,
                                                                const GenerationOptions& options,
                                                                std::stop_token stop) {
    // As in respond(), any exception while streaming becomes nullopt.
    try {
        return streamOrThrow(prompt, schema, onPartial, options, stop);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> LoopbackModelSession::respondOrThrow(std::string_view prompt,
                                                                const GenerationSchema& schema,
                                                                const GenerationOptions& options,
                                                                std::stop_token stop) {
    std::optional<LoopbackModelClient::Endpoint> endpoint = m_shared->resolve();
    // An early stop is noticed before any network work starts.
    if (!endpoint || stop.stop_requested()) {
        return std::nullopt;
    }
    const LoopbackModelConfig& config = m_shared->config;
    const std::string url = endpoint->baseUrl + "/chat/completions";
    Json messages = openingMessages(m_instructions, prompt, schema, options);
    // Rounds run from 0 to maxToolRounds inclusive. With 4, that is up to five requests, of which
    // at most four carry tool results.
    for (int round = 0; round <= config.maxToolRounds; ++round) {
        Json body =
            ChatCompletionsProtocol::chatRequest(endpoint->model, messages, schema, m_tools, false);
        std::optional<LoopbackHttp::Response> response = LoopbackHttp::exchange(
            url, ChatCompletionsProtocol::wireText(body), config.requestTimeout, stop);
        if (!response || !response->succeeded() || stop.stop_requested()) {
            return std::nullopt;
        }
        std::optional<ChatCompletionsProtocol::AssistantReply> reply =
            ChatCompletionsProtocol::assistantReply(response->body);
        if (!reply) {
            return std::nullopt;
        }
        if (reply->toolCalls.empty()) {
            // A reply with no tool calls is final, and only a reply that fits the schema is
            // returned.
            return ChatCompletionsProtocol::conformingObject(*reply->content, schema);
        }
        // On the last round, a new request for tools cannot be answered, so the generation ends
        // without a result.
        if (round == config.maxToolRounds) {
            return std::nullopt; // still asking for tools after the last round
        }
        // The assistant message goes in before the tool messages, so the server can match each
        // tool_call_id to a call it made.
        messages.push_back(reply->message);
        for (const ChatCompletionsProtocol::ToolCall& call : reply->toolCalls) {
            std::shared_ptr<LanguageModelTool> tool;
            // Tools are matched by exact name, and the first match is used.
            for (const auto& candidate : m_tools) {
                if (candidate->name() == call.name) {
                    tool = candidate;
                    break;
                }
            }
            if (!tool) {
                return std::nullopt;
            }
            // The model's arguments are cut down to the tool's parameter fields before the tool is
            // called. Arguments that do not fit end the generation.
            std::optional<std::string> arguments =
                ChatCompletionsProtocol::conformingObject(call.argumentsJson, tool->parameters());
            if (!arguments || stop.stop_requested()) {
                return std::nullopt;
            }
            Json toolMessage = {{"role", "tool"},
                                {"tool_call_id", call.id},
                                {"name", call.name},
                                {"content", tool->call(*arguments)}};
            messages.push_back(std::move(toolMessage));
        }
    }
    // Reached only when maxToolRounds is negative, because then the loop never runs.
    return std::nullopt;
}

std::optional<std::string> LoopbackModelSession::streamOrThrow(std::string_view prompt,
                                                               const GenerationSchema& schema,
                                                               const PartialHandler& onPartial,
                                                               const GenerationOptions& options,
                                                               std::stop_token stop) {
    std::optional<LoopbackModelClient::Endpoint> endpoint = m_shared->resolve();
    if (!endpoint || stop.stop_requested()) {
        return std::nullopt;
    }
    Json messages = openingMessages(m_instructions, prompt, schema, options);
    // An empty tool list is passed, so the stream is never offered tools. An event that asks for
    // tools fails in streamDelta and counts as malformed.
    Json body = ChatCompletionsProtocol::chatRequest(endpoint->model, messages, schema, {}, true);
    std::string text;
    // Holds the last object handed to onPartial, so an unchanged partial is not published twice.
    std::string lastPublished;
    bool finished = false;
    bool malformed = false;
    const unsigned status = LoopbackHttp::streamEvents(
        endpoint->baseUrl + "/chat/completions", ChatCompletionsProtocol::wireText(body),
        m_shared->config.requestTimeout, stop, [&](std::string_view data) {
            // "[DONE]" marks the end. Returning false stops the reading.
            if (data == "[DONE]") {
                finished = true;
                return false;
            }
            std::optional<ChatCompletionsProtocol::StreamDelta> delta =
                ChatCompletionsProtocol::streamDelta(data);
            if (!delta) {
                malformed = true;
                return false;
            }
            // Once any chunk reports a finish reason, finished stays true.
            finished = finished || delta->finished;
            if (delta->content.empty()) {
                return true;
            }
            text += delta->content;
            // For example, text `{"title":"Ri` is closed as `{"title":"Ri"}`. It is then filtered
            // to the schema fields and published only if it differs from the last one and is not
            // the empty object.
            std::optional<std::string> partial = PartialJsonObject::complete(text);
            if (partial) {
                partial = ChatCompletionsProtocol::conformingPartial(*partial, schema);
            }
            if (partial && *partial != lastPublished && *partial != "{}") {
                lastPublished = *partial;
                onPartial(*partial);
            }
            // A stop that arrives between events ends the reading after this chunk.
            return !stop.stop_requested();
        });
    // A stream cut off before the model said it was done is as good as no answer.
    if (status < 200 || status >= 300 || malformed || !finished || stop.stop_requested()) {
        return std::nullopt;
    }
    // The partial objects were only previews, so the whole text is checked against the schema
    // again here.
    return ChatCompletionsProtocol::conformingObject(text, schema);
}
