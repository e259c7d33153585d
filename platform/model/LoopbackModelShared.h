#pragma once

#include "model/LoopbackModelClient.h"

#include <chrono>
#include <mutex>
#include <optional>

// What the client, its sessions and its background prewarm share: the configuration and the
// cached answers about the server.
struct LoopbackModelClient::Shared {
    explicit Shared(LoopbackModelConfig configuration) : config(std::move(configuration)) {}

    // Probes the base URLs unless a recent answer can be reused.
    std::optional<Endpoint> resolve();

    // Whether /embeddings may be asked now, and marking it as failing for a while.
    bool embeddingsMayBeTried();
    void embeddingsFailed();

    const LoopbackModelConfig config;

private:
    using Clock = std::chrono::steady_clock;
    std::mutex m_lock;
    std::optional<Clock::time_point> m_resolvedAt;
    std::optional<Endpoint> m_endpoint;
    std::optional<Clock::time_point> m_embeddingsRetryAt;
};
