#pragma once

#include "LoopbackModelShared.h"
#include "platform/LanguageModel.h"

#include <memory>
#include <string>
#include <vector>

// One request's conversation with the loopback server. The tool-call loop runs here: when the
// model asks for tools, they are run locally and their results sent back, for at most
// maxToolRounds rounds; a call of an unknown tool or with arguments that do not fit its schema
// ends the generation with nothing, like any other failure.
class LoopbackModelSession : public LanguageModelSession {
public:
    LoopbackModelSession(std::shared_ptr<LoopbackModelClient::Shared> shared,
                         std::vector<std::shared_ptr<LanguageModelTool>> tools,
                         std::string instructions);

    std::optional<std::string> respond(std::string_view prompt, const GenerationSchema& schema,
                                       const GenerationOptions& options,
                                       std::stop_token stop) override;

    std::optional<std::string> streamResponse(std::string_view prompt,
                                              const GenerationSchema& schema,
                                              const PartialHandler& onPartial,
                                              const GenerationOptions& options,
                                              std::stop_token stop) override;

private:
    std::optional<std::string> respondOrThrow(std::string_view prompt,
                                              const GenerationSchema& schema,
                                              const GenerationOptions& options,
                                              std::stop_token stop);
    std::optional<std::string> streamOrThrow(std::string_view prompt,
                                             const GenerationSchema& schema,
                                             const PartialHandler& onPartial,
                                             const GenerationOptions& options,
                                             std::stop_token stop);

    std::shared_ptr<LoopbackModelClient::Shared> m_shared;
    std::vector<std::shared_ptr<LanguageModelTool>> m_tools;
    std::string m_instructions;
};
