#pragma once

#include "model/LoopbackModelConfig.h"
#include "platform/LanguageModel.h"
#include "platform/SentenceEmbedding.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The language model and sentence embedding of this platform: a client for a model server on
// the loopback interface that speaks the OpenAI-compatible protocol (GET /models,
// POST /chat/completions, POST /embeddings).
//
// "Available" means a loopback base URL answered GET /models with at least one model within
// the probe timeout. Without a server every call answers "unavailable" / nullopt at once (a
// refused loopback connection fails immediately). Safe to use from any thread; every call
// blocks its thread, so the product calls it from worker threads (prewarm() returns at once).
class LoopbackModelClient : public LanguageModel, public SentenceEmbedding {
public:
    struct Endpoint {
        std::string baseUrl; // e.g. "http://127.0.0.1:11434/v1"
        std::string model;
        bool operator==(const Endpoint&) const = default;
    };

    explicit LoopbackModelClient(
        LoopbackModelConfig config = LoopbackModelConfig::fromEnvironment());
    ~LoopbackModelClient() override;

    // The server and model requests go to, found by probing the configured base URLs (the
    // answer is reused for the configured cache time); nullopt when there is none.
    std::optional<Endpoint> endpoint();

    bool isAvailable() override;
    void prewarm() override;
    std::unique_ptr<LanguageModelSession>
    makeSession(std::vector<std::shared_ptr<LanguageModelTool>> tools,
                std::string instructions) override;

    std::optional<std::vector<double>> vector(std::string_view text) override;
    std::vector<std::optional<std::vector<double>>>
    vectors(const std::vector<std::string>& texts) override;

    // State shared with sessions and background work, which may outlive the client.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
