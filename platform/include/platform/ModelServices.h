#pragma once

#include "platform/LanguageModel.h"
#include "platform/SentenceEmbedding.h"

#include <memory>
#include <mutex>
#include <utility>

// The models the process uses, installed once by the application at start-up (the loopback
// model client) or by a test (a fake). Until something is installed there is no model: the
// language models are absent and every feature takes its deterministic path.
//
// The private cloud model exists for callers that may allow off-device execution; nothing on
// this platform installs one, and the browser never allows it.
namespace ModelServices {

namespace detail {
struct Installed {
    std::mutex lock;
    std::shared_ptr<LanguageModel> onDevice;
    std::shared_ptr<LanguageModel> privateCloud;
    std::shared_ptr<SentenceEmbedding> embedding;
};
inline Installed& installed() {
    static Installed services;
    return services;
}
} // namespace detail

inline std::shared_ptr<LanguageModel> onDeviceModel() {
    std::scoped_lock guard(detail::installed().lock);
    return detail::installed().onDevice;
}
inline std::shared_ptr<LanguageModel> privateCloudModel() {
    std::scoped_lock guard(detail::installed().lock);
    return detail::installed().privateCloud;
}
inline std::shared_ptr<SentenceEmbedding> sentenceEmbedding() {
    std::scoped_lock guard(detail::installed().lock);
    return detail::installed().embedding;
}

inline void setOnDeviceModel(std::shared_ptr<LanguageModel> model) {
    std::scoped_lock guard(detail::installed().lock);
    detail::installed().onDevice = std::move(model);
}
inline void setPrivateCloudModel(std::shared_ptr<LanguageModel> model) {
    std::scoped_lock guard(detail::installed().lock);
    detail::installed().privateCloud = std::move(model);
}
inline void setSentenceEmbedding(std::shared_ptr<SentenceEmbedding> embedding) {
    std::scoped_lock guard(detail::installed().lock);
    detail::installed().embedding = std::move(embedding);
}

} // namespace ModelServices
