#pragma once

// The generation settings that the page brief and multi-tab answering share: the installed
// on-device model, the two calculator tools, no exemplars, never off-device, and a deadline.

#include "platform/LanguageModelTool.h"
#include "runtime/BMNeuroSymbolicRunner.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace IntelligenceGeneration {

// calculateFinancialMath and calculateDeadlineCutoff, in that order.
std::vector<std::shared_ptr<LanguageModelTool>> calculatorTools();

// The model's object of type T, or nullopt when no model is available, for any failure or
// refusal, and when the deadline passes first. Finding out whether the model is available is
// part of the race, so the call returns within the deadline plus a small margin.
template <BMGenerable T>
std::optional<T> generate(std::string instructions, std::string prompt,
                          std::chrono::milliseconds deadline) {
    BMGuidedGenerationRequest request;
    request.instructions = std::move(instructions);
    request.prompt = std::move(prompt);
    request.tools = calculatorTools();
    request.allowPrivateCloud = false;
    request.deadline = deadline;
    std::optional<BMGuidedGeneration<T>> generated = BMNeuroSymbolicRunner::run<T>(request);
    if (!generated) {
        return std::nullopt;
    }
    return std::move(generated->output);
}

} // namespace IntelligenceGeneration
