#pragma once

#include "platform/GenerationSchema.h"

#include <string>
#include <string_view>

// A tool that the model may call during generation. The model proposes a call; the session
// runs it here, on the machine, and hands the text back to the model. Tools are deterministic
// helpers (calculators, quote look-up), never a way for model output to cause side effects.
//
// Implementations must be safe to call from any thread.
class LanguageModelTool {
public:
    virtual ~LanguageModelTool() = default;

    virtual std::string name() const = 0;
    virtual std::string description() const = 0;
    // The arguments the tool takes, with their guide descriptions.
    virtual GenerationSchema parameters() const = 0;

    // `argumentsJson` is the JSON object the model proposed (already checked against
    // parameters()). Returns the text for the model; a tool never fails, it returns a message.
    virtual std::string call(std::string_view argumentsJson) = 0;
};
