// The deterministic page brief of a 1 MB page and multi-tab answering across 20 tabs of 200
// blocks each: the work done on every page load and every question when no model answers.

#include "BenchRandom.h"
#include "core/DOMDistiller.h"
#include "core/SecureBrowserIntelligence.h"
#include "runtime/Uuid.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The word pool for generated paragraphs; two entries carry non-ASCII letters, so the generated
// text also holds multi-byte UTF-8 characters.
constexpr const char* kWords[] = {
    "agreement", "party",   "shall",    "invoice",  "payment",  "term",     "notice", "clause",
    "liability", "vendor",  "client",   "services", "renewal",  "fee",      "amount", "due",
    "within",    "written", "consent",  "deposit",  "breach",   "remedy",   "the",    "of",
    "and",       "to",      "in",       "for",      "schedule", "landlord", "tenant", "rent",
    "penalty",   "balance", "estimate", "repair",   "Müller",   "façade"};

// A paragraph of about `words` words; some carry a dollar amount, a day window or a monthly
// price, as contracts and invoices do.
std::string paragraph(Lcg& rng, int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            text += ' ';
        }
        // The sizeof ratio is the element count, 38, so next() yields an index from 0 to 37.
        text += kWords[rng.next(sizeof kWords / sizeof *kWords)];
    }
    // Cases 0 to 2 each append one figure and cases 3 to 5 append nothing, so about half the
    // paragraphs carry a figure.
    switch (rng.next(6)) {
    case 0:
        // Amounts run from $100.00 to $9099.00; a draw of 42 gives " totals $142.00".
        text += " totals $" + std::to_string(100 + rng.next(9000)) + ".00";
        break;
    case 1:
        // The day window runs from 5 to 64 days.
        text += " within " + std::to_string(5 + rng.next(60)) + " days";
        break;
    case 2:
        text += " at $" + std::to_string(10 + rng.next(90)) + "/mo";
        break;
    default:
        break;
    }
    // Every paragraph ends in a period, after any appended figure.
    return text + ".";
}

// About `bytes` of HTML: a heading, paragraphs and a fee table every 100 paragraphs.
std::string contractHtml(std::size_t bytes, std::uint64_t seed) {
    // A fixed seed makes the page identical on every run.
    Lcg rng(seed);
    std::string html = "<html><head><title>Master Services Agreement</title></head><body>"
                       "<h1>Master Services Agreement</h1>";
    // The size is checked only before each paragraph, so the page passes `bytes` by up to one
    // paragraph, one fee table and the closing tags.
    for (int n = 0; html.size() < bytes; ++n) {
        html += "<p>" + paragraph(rng, 20 + static_cast<int>(rng.next(20))) + "</p>\n";
        // True after paragraphs 100, 200 and so on, so a fee table follows every hundredth
        // paragraph.
        if (n % 100 == 99) {
            html += "<table><caption>Fees</caption><tr><th>Item</th><th>Amount</th></tr>";
            // Five rows, each priced from $50 to $549.
            for (int row = 0; row < 5; ++row) {
                html += "<tr><td>Service " + std::to_string(row) + "</td><td>$" +
                        std::to_string(50 + rng.next(500)) + "</td></tr>";
            }
            html += "</table>\n";
        }
    }
    return html + "</body></html>";
}

void BM_DeterministicBriefOfOneMegabytePage(benchmark::State& state) {
    // The page is generated and distilled once, outside the timed loop, so only the brief is
    // measured; 1 << 20 asks for at least 1,048,576 bytes.
    const PageDistillSnapshot page =
        DOMDistiller::distill(contractHtml(1 << 20, 7), "https://portal.example.com/msa");
    for (auto _ : state) {
        VerifiedPageBrief brief = SecureBrowserIntelligence::verifiedBrief(page, false);
        benchmark::DoNotOptimize(brief);
    }
    // The counters report the size of the distilled input, set once after the loop.
    state.counters["blocks"] = static_cast<double>(page.blocks.size());
    state.counters["cleanTextBytes"] = static_cast<double>(page.cleanText.size());
}
BENCHMARK(BM_DeterministicBriefOfOneMegabytePage)->Unit(benchmark::kMillisecond);

void BM_AnswerAcrossTwentyTabs(benchmark::State& state) {
    std::vector<TabIntelligenceContext> tabs;
    Lcg rng(11);
    // Twenty tabs of 200 paragraph blocks each, 4000 blocks in all, built once before timing.
    for (int t = 0; t < 20; ++t) {
        PageDistillSnapshot snapshot;
        snapshot.title = "Tab " + std::to_string(t) + " Lease Terms";
        snapshot.host = "tab" + std::to_string(t) + ".example.com";
        for (int b = 0; b < 200; ++b) {
            std::string text = paragraph(rng, 15 + static_cast<int>(rng.next(20)));
            // The newline is added only between texts, so cleanText never starts with one.
            if (!snapshot.cleanText.empty()) {
                snapshot.cleanText += '\n';
            }
            snapshot.cleanText += text;
            // The text must be appended to cleanText before it is moved into the block, or
            // cleanText would receive an emptied string.
            snapshot.blocks.push_back({"bm-b-" + std::to_string(b), "p", std::move(text)});
        }
        // Each tab gets one amount of its own, 1000 to 1019, and the 250 shared by all.
        snapshot.detectedDollarAmounts = {1000.0 + t, 250.0};
        tabs.push_back({Uuid::randomString(), std::move(snapshot)});
    }
    for (auto _ : state) {
        // The same question over the same tabs on every iteration, so each timing covers one full
        // multi-tab answer.
        MultiTabAnswer answer = SecureBrowserIntelligence::answer(
            "What is the late payment penalty and the deposit refund window?", tabs, false);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_AnswerAcrossTwentyTabs)->Unit(benchmark::kMillisecond);

} // namespace

// Google Benchmark's macro supplies main, which runs both registered benchmarks.
BENCHMARK_MAIN();
