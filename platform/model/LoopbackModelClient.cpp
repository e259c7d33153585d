/*
 * Finds a model server on the loopback interface and sends chat sessions, a prewarm request and
 * embedding batches to it. The client holds a shared_ptr to a Shared object, and every session and
 * prewarm thread holds its own copy, so that state can outlive the client. Under one mutex, Shared
 * keeps the last probed endpoint with the time it was probed, and the time before which
 * /embeddings must not be tried again. Embedding calls split their inputs into batches. Any failed
 * batch makes the whole call answer nullopt for every input.
 */
#include "model/LoopbackModelClient.h"

#include "LoopbackModelSession.h"
#include "LoopbackModelShared.h"
#include "model/ChatCompletionsProtocol.h"
#include "model/LoopbackHttp.h"

#include <thread>

namespace {

// Inputs per /embeddings request, so that ranking thousands of passages does not build one
// enormous body that a server may refuse.
constexpr std::size_t kEmbeddingBatchSize = 64;

} // namespace

// The cache is checked under the lock, but the probing runs without it, so a slow probe does not
// block other callers. Two callers can therefore probe at the same moment, and whichever writes
// last sets the cached answer.
std::optional<LoopbackModelClient::Endpoint> LoopbackModelClient::Shared::resolve() {
    {
        std::scoped_lock guard(m_lock);
        // A failed probe is cached as well. With the 5000 ms cache time, a call made 3 s after a
        // probe that found nothing returns nullopt without contacting any server.
        if (m_resolvedAt && Clock::now() - *m_resolvedAt < config.availabilityCacheTime) {
            return m_endpoint;
        }
    }
    std::optional<Endpoint> found;
    for (const std::string& baseUrl : config.baseUrls) {
        // Page text must never leave the machine: anything but a loopback address is skipped
        // without being contacted.
        if (!LoopbackAddress::isLoopbackUrl(baseUrl)) {
            continue;
        }
        std::optional<LoopbackHttp::Response> response =
            LoopbackHttp::exchange(baseUrl + "/models", std::nullopt, config.probeTimeout);
        if (!response || !response->succeeded()) {
            continue;
        }
        // The first base URL whose model list is non-empty wins. A configured model name is used
        // as it is, without checking that the server lists it.
        std::vector<std::string> ids = ChatCompletionsProtocol::modelIds(response->body);
        if (!ids.empty()) {
            found = Endpoint{baseUrl, config.modelName.value_or(ids.front())};
            break;
        }
    }
    // The lock is taken again only to store the answer and its time.
    std::scoped_lock guard(m_lock);
    m_resolvedAt = Clock::now();
    m_endpoint = found;
    return found;
}

bool LoopbackModelClient::Shared::embeddingsMayBeTried() {
    std::scoped_lock guard(m_lock);
    // True when /embeddings has never failed, or when its back-off time has passed.
    return !m_embeddingsRetryAt || Clock::now() >= *m_embeddingsRetryAt;
}

void LoopbackModelClient::Shared::embeddingsFailed() {
    std::scoped_lock guard(m_lock);
    // With the 30000 ms delay, a failure at time t makes embeddingsMayBeTried() false until t + 30
    // s.
    m_embeddingsRetryAt = Clock::now() + config.embeddingRetryDelay;
}

LoopbackModelClient::LoopbackModelClient(LoopbackModelConfig config)
    : m_shared(std::make_shared<Shared>(std::move(config))) {}

LoopbackModelClient::~LoopbackModelClient() = default;

std::optional<LoopbackModelClient::Endpoint> LoopbackModelClient::endpoint() {
    return m_shared->resolve();
}

bool LoopbackModelClient::isAvailable() {
    return m_shared->resolve().has_value();
}

void LoopbackModelClient::prewarm() {
    // The server loads a model when the first request for it arrives; a one-token request on a
    // background thread makes that happen now instead of during the first brief.
    std::thread([shared = m_shared] {
        std::optional<Endpoint> endpoint = shared->resolve();
        if (!endpoint) {
            return;
        }
        Json body = {{"model", endpoint->model},
                     {"messages", Json::array({{{"role", "user"}, {"content", ""}}})},
                     {"max_tokens", 1},
                     {"stream", false}};
        LoopbackHttp::exchange(endpoint->baseUrl + "/chat/completions",
                               ChatCompletionsProtocol::wireText(body),
                               shared->config.requestTimeout);
    }).detach();
}

std::unique_ptr<LanguageModelSession>
LoopbackModelClient::makeSession(std::vector<std::shared_ptr<LanguageModelTool>> tools,
                                 std::string instructions) {
    return std::make_unique<LoopbackModelSession>(m_shared, std::move(tools),
                                                  std::move(instructions));
}

std::optional<std::vector<double>> LoopbackModelClient::vector(std::string_view text) {
    // vectors() always returns one slot per input, so front() exists for this one-element call.
    return vectors({std::string(text)}).front();
}

std::vector<std::optional<std::vector<double>>>
LoopbackModelClient::vectors(const std::vector<std::string>& texts) {
    // There is one slot per input, in input order, so each early return still lines up with texts.
    // An empty input gives an empty result.
    std::vector<std::optional<std::vector<double>>> result(texts.size());
    if (texts.empty() || !m_shared->embeddingsMayBeTried()) {
        return result;
    }
    std::optional<Endpoint> endpoint = m_shared->resolve();
    if (!endpoint) {
        return result;
    }
    const std::string model = m_shared->config.embeddingModelName.value_or(endpoint->model);
    try {
        // With 150 texts, the batches are [0,64), [64,128) and [128,150). Here, end caps the last
        // batch at the input size.
        for (std::size_t start = 0; start < texts.size(); start += kEmbeddingBatchSize) {
            const std::size_t end = std::min(texts.size(), start + kEmbeddingBatchSize);
            std::vector<std::string> batch(texts.begin() + static_cast<std::ptrdiff_t>(start),
                                           texts.begin() + static_cast<std::ptrdiff_t>(end));
            Json body = ChatCompletionsProtocol::embeddingsRequest(model, batch);
            std::optional<LoopbackHttp::Response> response = LoopbackHttp::exchange(
                endpoint->baseUrl + "/embeddings", ChatCompletionsProtocol::wireText(body),
                m_shared->config.requestTimeout);
            std::optional<std::vector<std::vector<double>>> vectors;
            if (response && response->succeeded()) {
                vectors = ChatCompletionsProtocol::embeddingVectors(response->body, batch.size());
            }
            // One bad batch throws away the results of earlier batches too and starts the
            // back-off, so callers never get a mix of vectors and gaps.
            if (!vectors) {
                m_shared->embeddingsFailed();
                return std::vector<std::optional<std::vector<double>>>(texts.size());
            }
            // embeddingVectors checks the count against batch.size(), so start + i stays inside
            // result.
            for (std::size_t i = 0; i < vectors->size(); ++i) {
                result[start + i] = std::move((*vectors)[i]);
            }
        }
    } catch (...) {
        // An exception also gives an all-nullopt result, but it does not start the embeddings
        // back-off.
        return std::vector<std::optional<std::vector<double>>>(texts.size());
    }
    return result;
}
