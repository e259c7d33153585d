/*
 * Serves vectors that a test set, matched by exact text under one mutex; unknown texts get
 * nullopt.
 */
#include "fakes/FakeSentenceEmbedding.h"

void FakeSentenceEmbedding::setVector(std::string text, std::vector<double> vector) {
    std::scoped_lock guard(m_lock);
    m_vectors[std::move(text)] = std::move(vector);
}

std::optional<std::vector<double>> FakeSentenceEmbedding::vector(std::string_view text) {
    std::scoped_lock guard(m_lock);
    // Counted before the lookup, so misses count as requests too.
    ++m_requestCount;
    auto found = m_vectors.find(text);
    if (found == m_vectors.end()) {
        return std::nullopt;
    }
    return found->second;
}

int FakeSentenceEmbedding::requestCount() const {
    std::scoped_lock guard(m_lock);
    return m_requestCount;
}
