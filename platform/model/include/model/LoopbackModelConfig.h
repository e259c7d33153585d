#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the local model server is and how long to wait for it. The server speaks the
// OpenAI-compatible chat-completions protocol on the loopback interface; page text is sent
// nowhere else, so an address that is not a loopback address is never contacted.
struct LoopbackModelConfig {
    // Base URLs (ending in the API version, e.g. "http://127.0.0.1:11434/v1"), tried in order;
    // the first that lists a model is used. Entries that are not loopback URLs are skipped.
    std::vector<std::string> baseUrls;
    // The model to ask for; when absent, the first model the server lists.
    std::optional<std::string> modelName;
    // The model for /embeddings; when absent, the chat model.
    std::optional<std::string> embeddingModelName;

    // How long the model list may take to answer (libsoup counts whole seconds).
    std::chrono::seconds probeTimeout{1};
    // Longest silence while a generation is running. Callers race generations against their
    // own deadline and stop them; this only bounds a worker thread nobody stops.
    std::chrono::seconds requestTimeout{120};
    // Rounds of tool calls a generation may make before it must answer.
    int maxToolRounds = 4;
    // How long an availability answer (positive or negative) is reused, so that checking before
    // every request does not probe the server every time.
    std::chrono::milliseconds availabilityCacheTime{5000};
    // How long /embeddings is left alone after it failed, so that ranking thousands of passages
    // against a server without embeddings does not send thousands of failing requests.
    std::chrono::milliseconds embeddingRetryDelay{30000};

    // BRINDLEMAR_MODEL_URL (one base URL; default: 127.0.0.1:11434/v1, then 127.0.0.1:8080/v1),
    // BRINDLEMAR_MODEL and BRINDLEMAR_EMBEDDING_MODEL.
    static LoopbackModelConfig fromEnvironment();
};

namespace LoopbackAddress {

// True for an http or https URL whose host is a loopback address: 127.0.0.0/8, ::1 or
// "localhost". Everything else (other hosts, names that merely look local, other schemes,
// unparsable text) is false.
bool isLoopbackUrl(std::string_view url);

} // namespace LoopbackAddress
