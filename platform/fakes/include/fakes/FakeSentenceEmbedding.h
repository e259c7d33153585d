#pragma once

#include "platform/SentenceEmbedding.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Sentence embedding for tests: texts listed with a vector get it, every other text gets none.
// Counts the requests so a test can see whether the semantic term was asked for.
class FakeSentenceEmbedding : public SentenceEmbedding {
public:
    void setVector(std::string text, std::vector<double> vector);

    std::optional<std::vector<double>> vector(std::string_view text) override;
    int requestCount() const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::vector<double>, std::less<>> m_vectors;
    int m_requestCount = 0;
};
