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

std::optional<BMGuidedGeneration<std::string>>
BMNeuroSymbolicRunner::runJson(const GenerationSchema& schema,
                               const BMGuidedGenerationRequest& request,
                               const BMModelChoice& models) {
    std::string prompt = request.prompt;
    try {
        Generation generation = withBrindlemarIntelligenceDeadline(
            request.deadline, [schema, request, prompt, models](std::stop_token stop) {
                return generate(schema, request, prompt, models, stop);
            });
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
