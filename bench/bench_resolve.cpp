#include "core/SmartURLResolver.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// What people type into an address bar, roughly in the mix they type it: bare domains and
// pasted addresses most, then searches, a few questions and built-in pages.
const std::vector<std::string>& typicalInputs() {
    static const std::vector<std::string> inputs{
        "example.com",
        "docs.example.org/guide/install",
        "https://portal.example.com/invoices?id=88412&utm_source=email",
        "HTTPS://Secure.Example-Bank.com/login",
        "news.ycombinator.example",
        "localhost:8080/admin",
        "127.0.0.1:3000",
        "late payment fee clause",
        "what does net 30 mean",
        "1099 vs w-9 for contractors",
        "GDPR Article 28 processor agreement template",
        "   contract renewal notice period   ",
        "? which tab has the lowest monthly fee",
        "ask: total of all setup fees",
        "@ai compare termination clauses",
        "bm://demo-contract",
        "BM://Demo-Portal/",
        "",
        "Gr\xC3\xBC\xC3\x9F"
        "e aus M\xC3\xBC"
        "nchen",
        "file:///home/user/Documents/engagement-letter.html",
    };
    return inputs;
}

void BM_ResolveTypicalMix(benchmark::State& state) {
    const auto& inputs = typicalInputs();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SmartURLResolver::resolve(inputs[i]));
        i = (i + 1) % inputs.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ResolveTypicalMix);

void BM_ResolveBareDomain(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SmartURLResolver::resolve("docs.example.org/guide/install"));
    }
}
BENCHMARK(BM_ResolveBareDomain);

void BM_ResolveSearch(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SmartURLResolver::resolve("GDPR Article 28 processor agreement"));
    }
}
BENCHMARK(BM_ResolveSearch);

// A long paste (a whole paragraph) is searched; its cost grows with its length.
void BM_ResolveLongPaste(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) {
        text += "The client shall pay all invoices within thirty days of receipt. ";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(SmartURLResolver::resolve(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ResolveLongPaste)->Arg(1 << 10)->Arg(1 << 16);

} // namespace

BENCHMARK_MAIN();
