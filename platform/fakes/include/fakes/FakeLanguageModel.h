#pragma once

#include "platform/LanguageModel.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A scripted language model for tests: it answers every request with the configured reply,
// records what it was asked, runs the tool calls the reply scripts, and honours stop requests
// while it "thinks" (so deadline races can be tested without a server).
// Own it through a shared_ptr: sessions keep it alive, also on a thread that outlives a race.
class FakeLanguageModel : public LanguageModel,
                          public std::enable_shared_from_this<FakeLanguageModel> {
public:
    struct ToolCall {
        std::string toolName;
        std::string argumentsJson;
    };

    struct Reply {
        std::vector<ToolCall> toolCalls;    // run in order before answering
        std::vector<std::string> partials;  // streamed partial objects, in order
        std::chrono::milliseconds delay{0}; // waited before the result; a stop cuts it short
        std::optional<std::string> result;  // nullopt = the model fails
    };

    struct Request {
        std::string instructions;
        std::vector<std::string> toolNames;
        std::string prompt;
        GenerationSchema schema;
        GenerationOptions options;
        bool streamed = false;
        std::vector<std::string> toolResults; // what the scripted tool calls returned
        bool stopped = false;                 // a stop was requested while it ran
        bool finished = false;                // the call has returned
    };

    explicit FakeLanguageModel(bool available = true) : m_available(available) {}

    void setAvailable(bool available);
    void setReply(Reply reply);
    // The common case: answer at once with `resultJson`.
    void answerWith(std::string resultJson);

    std::vector<Request> requests() const;
    int availabilityChecks() const;
    int prewarmCount() const;
    int sessionCount() const;

    bool isAvailable() override;
    void prewarm() override;
    std::unique_ptr<LanguageModelSession>
    makeSession(std::vector<std::shared_ptr<LanguageModelTool>> tools,
                std::string instructions) override;

private:
    friend class FakeLanguageModelSession;
    // Records the request, runs tools, streams partials, waits, returns the scripted result.
    std::optional<std::string> serve(Request request,
                                     const std::vector<std::shared_ptr<LanguageModelTool>>& tools,
                                     const LanguageModelSession::PartialHandler* onPartial,
                                     std::stop_token stop);

    mutable std::mutex m_lock;
    bool m_available;
    Reply m_reply;
    std::vector<Request> m_requests;
    int m_availabilityChecks = 0;
    int m_prewarmCount = 0;
    int m_sessionCount = 0;
};
