// Page evidence for the quote tool: whole short documents, the best chunks of long ones.
#include "runtime/BMHybridRetriever.h"
#include "runtime/TextUnits.h"

#include <algorithm>

namespace BMHybridRetriever {

namespace {

// A chunk grows line by line while it stays below this many characters.
constexpr std::size_t kChunkCharacterLimit = 341;
// What a taken hit costs beyond its text: its "Page N: " label and the line break.
constexpr int64_t kHitOverhead = 12;

struct KeptPage {
    int64_t position = 0; // 1-based, in the caller's list
    std::string text;     // trimmed
};

// Non-blank lines of `text`, each trimmed.
std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line = TextUnits::trim(text.substr(start, end - start));
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    return lines;
}

std::vector<PageChunk> chunkPages(const std::vector<KeptPage>& pages) {
    std::vector<PageChunk> chunks;
    int64_t ordinal = 0;
    for (const KeptPage& page : pages) {
        std::string running;
        std::size_t runningLength = 0;
        auto emit = [&] {
            chunks.push_back({page.position, ordinal++, std::move(running)});
            running.clear();
            runningLength = 0;
        };
        for (std::string& line : nonEmptyLines(page.text)) {
            const std::size_t lineLength = TextUnits::characterCount(line);
            if (running.empty()) {
                running = std::move(line);
                runningLength = lineLength;
            } else if (runningLength + lineLength + 1 < kChunkCharacterLimit) {
                running += ' ';
                running += line;
                runningLength += lineLength + 1;
            } else {
                emit();
                running = std::move(line);
                runningLength = lineLength;
            }
        }
        if (!running.empty()) {
            emit();
        }
    }
    return chunks;
}

} // namespace

std::string sourceEvidence(const std::vector<std::string>& pages, std::string_view query,
                           int64_t maxCharacters, std::shared_ptr<SentenceEmbedding> embedding) {
    std::vector<KeptPage> kept;
    std::string whole;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string text = TextUnits::trim(pages[i]);
        if (text.empty()) {
            continue;
        }
        const auto position = static_cast<int64_t>(i + 1);
        if (!whole.empty()) {
            whole += '\n';
        }
        whole += "Page " + std::to_string(position) + ": " + text;
        kept.push_back({position, std::move(text)});
    }
    if (static_cast<int64_t>(TextUnits::characterCount(whole)) <= maxCharacters) {
        return whole;
    }

    const std::string trimmedQuery = TextUnits::trim(query);
    // The query is widened with the terms that make a passage worth quoting in the first place.
    const std::string retrievalQuery =
        trimmedQuery.empty()
            ? std::string("fees deposit renewal penalty termination indemnity arbitration "
                          "deadline notice")
            : std::string(query) +
                  " fee dollar deadline notice renewal penalty deposit indemnity arbitration";
    const int64_t topK = maxCharacters < 2560 ? 8 : maxCharacters / 320;
    const std::vector<RankedHit> hits =
        rankChunks(retrievalQuery, chunkPages(kept), topK, std::move(embedding));

    std::vector<const PageChunk*> taken;
    int64_t total = 0;
    for (const RankedHit& hit : hits) {
        const int64_t cost =
            static_cast<int64_t>(TextUnits::characterCount(hit.chunk.text)) + kHitOverhead;
        if (total + cost > maxCharacters && !taken.empty()) {
            continue; // a later, smaller hit may still fit
        }
        taken.push_back(&hit.chunk);
        total += cost;
    }
    std::sort(taken.begin(), taken.end(),
              [](const PageChunk* a, const PageChunk* b) { return a->ordinal < b->ordinal; });
    std::string evidence;
    for (const PageChunk* chunk : taken) {
        if (!evidence.empty()) {
            evidence += '\n';
        }
        evidence += "Page " + std::to_string(chunk->page) + ": " + chunk->text;
    }
    return evidence;
}

} // namespace BMHybridRetriever
