/*
 * Treats a null model as unavailable, and prewarms only a model that reports itself available.
 */
#include "runtime/BMModelAccess.h"

namespace BMModelAccess {

bool isModelAvailable(std::shared_ptr<LanguageModel> model) {
    return model && model->isAvailable();
}

void prewarmModel(std::shared_ptr<LanguageModel> model) {
    if (isModelAvailable(model)) {
        model->prewarm();
    }
}

} // namespace BMModelAccess
