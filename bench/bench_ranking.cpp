// Ranking page evidence and packing a prompt: the work done on every brief and every
// multi-tab question, measured over inputs larger than a typical page.
#include "runtime/BMHybridRetriever.h"
#include "runtime/BrindlemarContextPacker.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A fixed pseudo-random stream so every run measures the same text.
class Words {
public:
    std::string next() {
        static const char* const vocabulary[] = {
            "tenant",  "landlord", "deposit",   "refund",    "section", "notice",   "days",
            "payment", "invoice",  "estimate",  "repair",    "vehicle", "renewal",  "cancel",
            "fee",     "penalty",  "agreement", "liability", "court",   "the",      "and",
            "of",      "within",   "shall",     "written",   "party",   "schedule", "balance",
            "$1,200",  "$45.00",   "Article",   "claim",     "insurer", "network",  "employer",
        };
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return vocabulary[(m_state >> 33) % std::size(vocabulary)];
    }

    std::string sentence(int words) {
        std::string text;
        for (int i = 0; i < words; ++i) {
            text += (i > 0 ? " " : "") + next();
        }
        return text + ".";
    }

private:
    uint64_t m_state = 42;
};

std::vector<BMHybridRetriever::PageChunk> passages(int count) {
    Words words;
    std::vector<BMHybridRetriever::PageChunk> chunks;
    for (int i = 0; i < count; ++i) {
        chunks.push_back({i / 20 + 1, i, words.sentence(40)});
    }
    return chunks;
}

void BM_RankChunks5000(benchmark::State& state) {
    const auto chunks = passages(5000);
    for (auto _ : state) {
        auto hits =
            BMHybridRetriever::rankChunks("security deposit refund deadline", chunks, 8, nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chunks.size()));
}
BENCHMARK(BM_RankChunks5000)->Unit(benchmark::kMillisecond);

void BM_RankItems5000(benchmark::State& state) {
    struct Excerpt {
        std::string title;
        std::string text;
    };
    std::vector<Excerpt> excerpts;
    for (const auto& chunk : passages(5000)) {
        excerpts.push_back({"Tab " + std::to_string(chunk.page), chunk.text});
    }
    for (auto _ : state) {
        auto ranked = BMHybridRetriever::rankItems(
            "what is the cancellation fee and notice period", excerpts,
            [](const Excerpt& e) { return e.title + " " + e.text; },
            BMHybridRetriever::domainKeywordGroups(),
            [](const Excerpt& e) { return e.text.find('$') != std::string::npos ? 1.2 : 0.0; }, 6,
            nullptr);
        benchmark::DoNotOptimize(ranked);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(excerpts.size()));
}
BENCHMARK(BM_RankItems5000)->Unit(benchmark::kMillisecond);

std::string body200KB() {
    Words words;
    std::string body;
    while (body.size() < 200 * 1024) {
        body += words.sentence(14) + "\n";
    }
    return body;
}

void BM_PackBody200KB(benchmark::State& state) {
    const std::vector<BrindlemarContextSegment> segments = {
        BrindlemarContextSegment("title", BrindlemarContextPriority::required, "Page Title",
                                 "Residential Lease Agreement"),
        BrindlemarContextSegment("body", BrindlemarContextPriority::high, "Sanitized Page Content",
                                 body200KB()),
    };
    const BrindlemarContextBudget budget(4096, 1500, 700);
    for (auto _ : state) {
        auto packed = BrindlemarContextPacker::pack(segments, budget, "\n\n");
        benchmark::DoNotOptimize(packed);
    }
    state.SetBytesProcessed(state.iterations() * 200 * 1024);
}
BENCHMARK(BM_PackBody200KB)->Unit(benchmark::kMillisecond);

void BM_SourceEvidence200KB(benchmark::State& state) {
    const std::vector<std::string> pages(1, body200KB());
    for (auto _ : state) {
        auto evidence = BMHybridRetriever::sourceEvidence(pages, "deposit refund", 650, nullptr);
        benchmark::DoNotOptimize(evidence);
    }
}
BENCHMARK(BM_SourceEvidence200KB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
