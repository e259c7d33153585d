/*
 * Provides a scripted language model for tests. Sessions forward every prompt to the shared
 * FakeLanguageModel, which records the request, runs the scripted tool calls, plays back partial
 * outputs, waits out any scripted delay and returns the scripted result. Availability, the reply,
 * the counters and the request log share one mutex. Each recorded request is written once on entry
 * and again when the call ends, so a test can see a call in flight as not yet finished. A stop
 * request cuts the partials and the delay short and makes the call return nullopt.
 */
#include "fakes/FakeLanguageModel.h"

#include <condition_variable>

// Holds the model through a shared_ptr so the model outlives every session it hands out.
class FakeLanguageModelSession : public LanguageModelSession {
public:
    FakeLanguageModelSession(std::shared_ptr<FakeLanguageModel> model,
                             std::vector<std::shared_ptr<LanguageModelTool>> tools,
                             std::string instructions)
        : m_model(std::move(model)), m_tools(std::move(tools)),
          m_instructions(std::move(instructions)) {}

    std::optional<std::string> respond(std::string_view prompt, const GenerationSchema& schema,
                                       const GenerationOptions& options,
                                       std::stop_token stop) override {
        // A non-streamed call passes no partial handler, so the reply's partials are never
        // delivered.
        return m_model->serve(request(prompt, schema, options, false), m_tools, nullptr, stop);
    }

    std::optional<std::string> streamResponse(std::string_view prompt,
                                              const GenerationSchema& schema,
                                              const PartialHandler& onPartial,
                                              const GenerationOptions& options,
                                              std::stop_token stop) override {
        return m_model->serve(request(prompt, schema, options, true), m_tools, &onPartial, stop);
    }

private:
    FakeLanguageModel::Request request(std::string_view prompt, const GenerationSchema& schema,
                                       const GenerationOptions& options, bool streamed) const {
        FakeLanguageModel::Request request;
        request.instructions = m_instructions;
        for (const auto& tool : m_tools) {
            request.toolNames.push_back(tool->name());
        }
        request.prompt = std::string(prompt);
        request.schema = schema;
        request.options = options;
        request.streamed = streamed;
        return request;
    }

    std::shared_ptr<FakeLanguageModel> m_model;
    std::vector<std::shared_ptr<LanguageModelTool>> m_tools;
    std::string m_instructions;
};

void FakeLanguageModel::setAvailable(bool available) {
    std::scoped_lock guard(m_lock);
    m_available = available;
}

void FakeLanguageModel::setReply(Reply reply) {
    // Takes effect on the next call; a call already past its locked section keeps the reply it
    // took.
    std::scoped_lock guard(m_lock);
    m_reply = std::move(reply);
}

void FakeLanguageModel::answerWith(std::string resultJson) {
    // Replaces the whole reply, so earlier tool calls, partials and delay give way to those of a
    // default Reply.
    Reply reply;
    reply.result = std::move(resultJson);
    setReply(std::move(reply));
}

std::vector<FakeLanguageModel::Request> FakeLanguageModel::requests() const {
    std::scoped_lock guard(m_lock);
    // Returns a snapshot, so later updates to a call still running do not appear in it.
    return m_requests;
}

int FakeLanguageModel::availabilityChecks() const {
    std::scoped_lock guard(m_lock);
    return m_availabilityChecks;
}

int FakeLanguageModel::prewarmCount() const {
    std::scoped_lock guard(m_lock);
    return m_prewarmCount;
}

int FakeLanguageModel::sessionCount() const {
    std::scoped_lock guard(m_lock);
    return m_sessionCount;
}

bool FakeLanguageModel::isAvailable() {
    std::scoped_lock guard(m_lock);
    // Every check is counted, whether or not the model is available.
    ++m_availabilityChecks;
    return m_available;
}

void FakeLanguageModel::prewarm() {
    std::scoped_lock guard(m_lock);
    // Prewarming an unavailable model is not counted.
    if (m_available) {
        ++m_prewarmCount;
    }
}

std::unique_ptr<LanguageModelSession>
FakeLanguageModel::makeSession(std::vector<std::shared_ptr<LanguageModelTool>> tools,
                               std::string instructions) {
    std::scoped_lock guard(m_lock);
    ++m_sessionCount;
    // shared_from_this needs the model itself to be owned by a shared_ptr. The session count rises
    // even when the model is unavailable.
    return std::make_unique<FakeLanguageModelSession>(shared_from_this(), std::move(tools),
                                                      std::move(instructions));
}

std::optional<std::string> FakeLanguageModel::serve(
    Request request, const std::vector<std::shared_ptr<LanguageModelTool>>& tools,
    const LanguageModelSession::PartialHandler* onPartial, std::stop_token stop) {
    Reply reply;
    std::size_t index = 0;
    {
        std::scoped_lock guard(m_lock);
        // The reply is taken and the request recorded under the lock, then the lock is released so
        // tools, handlers and the delay run without it. `index` marks this call's entry for the
        // final update.
        reply = m_reply;
        index = m_requests.size();
        m_requests.push_back(request);
        if (!m_available) {
            // An unavailable model still logs the request, marked finished, and runs no tools.
            m_requests[index].finished = true;
            return std::nullopt;
        }
    }
    std::vector<std::string> toolResults;
    for (const ToolCall& call : reply.toolCalls) {
        for (const auto& tool : tools) {
            // Every tool with a matching name is called, in reply order. A call that names no tool
            // is dropped silently, and tools run even after a stop request.
            if (tool->name() == call.toolName) {
                toolResults.push_back(tool->call(call.argumentsJson));
            }
        }
    }
    if (onPartial != nullptr) {
        for (const std::string& partial : reply.partials) {
            // Stop is checked before each partial, so a stop requested inside a handler ends
            // playback right after that partial.
            if (stop.stop_requested()) {
                break;
            }
            (*onPartial)(partial);
        }
    }
    if (reply.delay.count() > 0) {
        std::mutex waitLock;
        std::condition_variable_any wake;
        std::unique_lock hold(waitLock);
        // The predicate never holds, so the wait ends only when the delay runs out or a stop is
        // requested. The local mutex exists only because the wait needs one.
        wake.wait_for(hold, stop, reply.delay, [] { return false; });
    }
    // Stop is read once here, so a stop requested after this point still lets the result through.
    const bool stopped = stop.stop_requested();
    std::scoped_lock guard(m_lock);
    m_requests[index].toolResults = std::move(toolResults);
    m_requests[index].stopped = stopped;
    m_requests[index].finished = true;
    if (stopped) {
        return std::nullopt;
    }
    return reply.result;
}
