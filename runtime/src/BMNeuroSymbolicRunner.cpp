/*
 * Runs one guided generation under a deadline. guidedPrompt appends retrieved style exemplars to
 * the request prompt, and runJson passes copies of everything to
 * withBrindlemarIntelligenceDeadline, whose child calls generate. generate prefers the
 * private-cloud model when the request allows it and that model is available, and otherwise falls
 * back to the on-device model. Any exception is turned into std::nullopt, and so is an empty
 * output.
 */
#include "runtime/BMNeuroSymbolicRunner.h"

#include "runtime/BrindlemarIntelligenceDeadline.h"

namespace {

struct Generation {
    std::optional<std::string> output;
    bool usedPrivateCloud = false;
};

// The generation child: everything it touches is owned here, because it may outlive the run
// that started it when the deadline wins.
Generation generate(const GenerationSchema& schema, const BMGuidedGenerationRequest& request,
                    const std::string& prompt, const BMModelChoice& models, std::stop_token stop) {
    std::shared_ptr<LanguageModel> model;
    bool privateCloud = false;
    // Private cloud needs both the request's opt-in and an available model; usedPrivateCloud in
    // the result records which branch was taken.
    if (request.allowPrivateCloud && models.privateCloud && models.privateCloud->isAvailable()) {
        model = models.privateCloud;
        privateCloud = true;
    } else if (models.onDevice && models.onDevice->isAvailable()) {
        model = models.onDevice;
    } else {
        return {}; // no usable model: nothing, at once
    }
    std::unique_ptr<LanguageModelSession> session =
        model->makeSession(request.tools, request.instructions);
    return {session->respond(prompt, schema, GenerationOptions{}, stop), privateCloud};
}

} // namespace

std::string BMNeuroSymbolicRunner::guidedPrompt(const BMGuidedGenerationRequest& request) {
    if (!request.exemplarBank) {
        return request.prompt;
    }
    std::optional<std::string_view> domain;
    if (request.exemplarDomain) {
        domain = *request.exemplarDomain;
    }
    const std::string block =
        BMHybridRetriever::exemplarBlock(request.prompt, domain, *request.exemplarBank, 2, 750);
    // An empty exemplar block leaves the prompt untouched, so no heading is appended without
    // examples under it.
    if (block.empty()) {
        return request.prompt;
    }
    return request.prompt +
           "\n\nReference Style Examples (for tone/structure only—never copy their facts):\n" +
           block;
}

std::optional<BMGuidedGeneration<std::string>>
BMNeuroSymbolicRunner::runJson(const GenerationSchema& schema,
                               const BMGuidedGenerationRequest& request,
                               const BMModelChoice& models) {
    try {
        std::string prompt = guidedPrompt(request);
        Generation generation = withBrindlemarIntelligenceDeadline(
            request.deadline, [schema, request, prompt, models](std::stop_token stop) {
                return generate(schema, request, prompt, models, stop);
            });
        // Empty output means no model was available or respond produced nothing.
        if (!generation.output) {
            return std::nullopt;
        }
        return BMGuidedGeneration<std::string>{std::move(*generation.output),
                                               generation.usedPrivateCloud};
    } catch (...) {
        // Timeout, an invalid deadline, or anything a model or tool threw: nothing.
        return std::nullopt;
    }
}
