#pragma once

#include "platform/GenerationSchema.h"
#include "platform/LanguageModel.h"
#include "platform/LanguageModelTool.h"
#include "platform/ModelServices.h"
#include "runtime/BMExemplarBank.h"
#include "runtime/Json.h"

#include <chrono>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A type the model can be asked to generate: it names its schema (fields with guide
// descriptions) and decodes from the JSON object the model produced.
template <typename T>
concept BMGenerable = requires(const Json& json) {
    { T::generationSchema() } -> std::convertible_to<GenerationSchema>;
    { json.get<T>() } -> std::convertible_to<T>;
};

// One schema-guided request.
struct BMGuidedGenerationRequest {
    std::string instructions; // passed to the model unchanged
    std::string prompt;
    std::vector<std::shared_ptr<LanguageModelTool>> tools; // in the order offered
    // Verified examples appended to the prompt as style references, filtered by domain; both
    // absent for the browser.
    std::optional<BMExemplarBank> exemplarBank;
    std::optional<std::string> exemplarDomain;
    bool allowPrivateCloud = false; // false for the browser
    // Longest wait for the result; the browser passes 4 seconds.
    std::chrono::milliseconds deadline = std::chrono::seconds(4);
};

template <typename T> struct BMGuidedGeneration {
    T output;
    bool usedPrivateCloud = false;
};

// The models a run may choose from. By default the ones installed for the process.
struct BMModelChoice {
    std::shared_ptr<LanguageModel> onDevice;
    std::shared_ptr<LanguageModel> privateCloud;

    static BMModelChoice installed() {
        return {ModelServices::onDeviceModel(), ModelServices::privateCloudModel()};
    }
};

// The one routine through which the browser asks a model for a structured result.
namespace BMNeuroSymbolicRunner {

// Generates an object of `schema` as JSON text. Picks the private cloud model when the request
// allows it and that model is available, otherwise the on-device model (never one as a
// fallback for the other), opens a fresh session with the request's tools and instructions,
// and races the generation against the deadline.
//
// Never throws: an unavailable model (answered at once, without waiting for the deadline), a
// session error, a refusal, a tool failure, output that does not fit the schema, and a
// deadline that passes first all give nullopt. A generation that loses the race is told to
// stop and its late result is discarded. Blocks the calling thread for at most the deadline.
std::optional<BMGuidedGeneration<std::string>>
runJson(const GenerationSchema& schema, const BMGuidedGenerationRequest& request,
        const BMModelChoice& models = BMModelChoice::installed());

// The prompt sent to the model: the request's prompt, followed by the two best exemplars of
// the bank (at most 750 characters) as style references when the bank has matching ones.
std::string guidedPrompt(const BMGuidedGenerationRequest& request);

// As runJson, decoded into T; output that does not decode into T gives nullopt.
template <BMGenerable T>
std::optional<BMGuidedGeneration<T>> run(const BMGuidedGenerationRequest& request,
                                         const BMModelChoice& models = BMModelChoice::installed()) {
    std::optional<BMGuidedGeneration<std::string>> generated =
        runJson(T::generationSchema(), request, models);
    if (!generated) {
        return std::nullopt;
    }
    try {
        return BMGuidedGeneration<T>{Json::parse(generated->output).get<T>(),
                                     generated->usedPrivateCloud};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace BMNeuroSymbolicRunner
