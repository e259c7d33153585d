#pragma once

#include "platform/LanguageModel.h"
#include "platform/ModelServices.h"

#include <memory>

// Whether the on-device model can be used, and warming it up before the first request. Both go
// through the language-model seam (by default the model installed in ModelServices) and may
// block briefly while the model is asked, so call them from a worker thread.
namespace BMModelAccess {

// False when no model is installed or it reports itself unavailable for any reason.
bool isModelAvailable(std::shared_ptr<LanguageModel> model = ModelServices::onDeviceModel());

// Loads the model ahead of the first request when it is available; otherwise nothing.
void prewarmModel(std::shared_ptr<LanguageModel> model = ModelServices::onDeviceModel());

} // namespace BMModelAccess
