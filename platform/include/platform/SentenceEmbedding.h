#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An English sentence embedding: text in, vector out. It only adds an optional semantic term
// to rankings, so every failure is simply "no vector". Safe to use from any thread.
class SentenceEmbedding {
public:
    virtual ~SentenceEmbedding() = default;

    // The vector of `text`, or nullopt when it cannot be computed.
    virtual std::optional<std::vector<double>> vector(std::string_view text) = 0;

    // The vectors of many texts in one go, in order (an entry is nullopt where that text had
    // none). Implementations that pay per request override this to batch.
    virtual std::vector<std::optional<std::vector<double>>>
    vectors(const std::vector<std::string>& texts) {
        std::vector<std::optional<std::vector<double>>> result;
        result.reserve(texts.size());
        for (const std::string& text : texts) {
            result.push_back(vector(text));
        }
        return result;
    }
};
