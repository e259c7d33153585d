#pragma once

#include "platform/GenerationSchema.h"
#include "platform/LanguageModelTool.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct GenerationOptions {
    // Also describe the schema in the prompt text, for models that follow text better than a
    // response format.
    bool includeSchemaInPrompt = true;
};

// One conversation with a language model, opened with its tools and instructions. A session is
// used for one request and then dropped; no history carries over between requests.
//
// Every call blocks the calling thread (run it on a worker thread) and never throws: a model
// that is unavailable, refuses, errs, answers with something that is not an object of the
// schema, or is cancelled yields nullopt. Requesting a stop on `stop` makes a running call
// return nullopt promptly.
class LanguageModelSession {
public:
    virtual ~LanguageModelSession() = default;

    // The generated object as JSON text, with every field of `schema` present and of its type.
    // Tools the model asks for are run locally, for a bounded number of rounds.
    virtual std::optional<std::string> respond(std::string_view prompt,
                                               const GenerationSchema& schema,
                                               const GenerationOptions& options = {},
                                               std::stop_token stop = {}) = 0;

    // As respond(), streaming: `onPartial` receives, after each piece the model produced, a
    // JSON object text of the fields generated so far (a field still being written appears
    // with its text so far; fields not reached yet are absent). It is called on the calling
    // thread. The return value is the complete, checked object. A streamed request offers the
    // model no tools.
    using PartialHandler = std::function<void(const std::string& partialObjectJson)>;
    virtual std::optional<std::string> streamResponse(std::string_view prompt,
                                                      const GenerationSchema& schema,
                                                      const PartialHandler& onPartial,
                                                      const GenerationOptions& options = {},
                                                      std::stop_token stop = {}) = 0;
};

// A language model as the product sees it: whether it can be used right now, warming it up,
// and opening sessions. Implementations are safe to use from any thread.
class LanguageModel {
public:
    virtual ~LanguageModel() = default;

    // True when a session opened now could generate. Answers quickly when there is no model.
    virtual bool isAvailable() = 0;

    // Loads the model ahead of the first request, when it is available; otherwise nothing.
    virtual void prewarm() = 0;

    virtual std::unique_ptr<LanguageModelSession>
    makeSession(std::vector<std::shared_ptr<LanguageModelTool>> tools,
                std::string instructions) = 0;
};
