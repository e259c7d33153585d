// Outbound privacy scan: ordinary pastes, large text, hostile inputs, and linearity.
//
//   bench_scan [--benchmark_...] [PASTE_DIR]
//
// PASTE_DIR holds the output of the anchors' gen_paste.py (paste-10kb.txt, paste-1mb.txt and
// their *.planted.tsv). When it is given, the pastes are scanned too, and before the timings a
// short account is printed: every planted item found or not, and how many card matches are
// not planted cards (Luhn-valid digit runs in the filler text that the card pattern matches).

#include "core/OutboundPrivacyShield.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string g_pasteDir;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Secret-shaped values are assembled at run time so that no source file holds one.
std::string liveKey() {
    return std::string("sk_") + "live_" + "51HxBenchOnlyNotARealKey0";
}
std::string privateKey() {
    return "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA7bench1234567890\n"
           "abcdefghijklmnopqrstuvwxyz0123456789+/ABCDEFGHIJKLMNOPQRSTUVWXYZab\n"
           "-----END RSA PRIVATE KEY-----";
}

// Contract-like prose with invoice numbers, phone numbers, dates and amounts, deterministic.
std::string prose(std::size_t bytes, unsigned seed) {
    static const char* words[] = {"the",     "client",    "shall",        "pay",        "invoice",
                                  "within",  "days",      "receipt",      "agreement",  "notice",
                                  "party",   "services",  "fee",          "amount",     "term",
                                  "renewal", "liability", "confidential", "termination"};
    std::mt19937 random(seed);
    std::string text;
    text.reserve(bytes + 200);
    while (text.size() < bytes) {
        int count = 6 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            text += words[random() % std::size(words)];
            text += ' ';
        }
        switch (random() % 5) {
        case 0:
            text += "invoice no. " + std::to_string(1000000000ULL + random() % 900000000ULL);
            break;
        case 1:
            text += "call (" + std::to_string(200 + random() % 800) + ") " +
                    std::to_string(200 + random() % 800) + "-" +
                    std::to_string(1000 + random() % 9000);
            break;
        case 2:
            text += "dated " + std::to_string(1 + random() % 12) + "/" +
                    std::to_string(1 + random() % 28) + "/2025 for $" +
                    std::to_string(random() % 99999) + ".00";
            break;
        default:
            break;
        }
        text += random() % 7 == 0 ? ".\n" : ". ";
    }
    return text;
}

std::string pasteWithSecrets(std::size_t bytes) {
    std::string text = prose(bytes, 7);
    std::string secrets = " SSN 123-45-6789, EIN: 12-3456789, card 4111 1111 1111 1111, key " +
                          liveKey() + ".\n" + privateKey() + "\n";
    std::size_t step = text.size() / 4;
    for (int i = 3; i >= 1; --i) {
        text.insert(static_cast<std::size_t>(i) * step, secrets);
    }
    return text;
}

// A megabyte of digits separated by blanks and dashes, in random runs.
std::string hostileDigits() {
    std::mt19937 random(11);
    std::string text;
    text.reserve(1 << 20);
    while (text.size() < (1u << 20)) {
        text += static_cast<char>('0' + random() % 10);
        unsigned r = random() % 10;
        if (r < 3) {
            text += ' ';
        } else if (r < 5) {
            text += '-';
        } else if (r == 5) {
            text += " - ";
        }
    }
    return text;
}

// One private key header and then a megabyte without its end line.
std::string hostileHeader() {
    return "-----BEGIN PRIVATE KEY-----\n" + prose(1 << 20, 3);
}

// The header repeated for a megabyte, never closed.
std::string hostileHeaders() {
    std::string text;
    while (text.size() < (1u << 20)) {
        text += "-----BEGIN RSA PRIVATE KEY-----\nMIIB ";
    }
    return text;
}

// Key prefixes that each start a long body which never ends on a word boundary.
std::string hostileKeyPrefixes() {
    std::string text;
    while (text.size() < (1u << 20)) {
        text += "sk-sk_live_xoxb-";
    }
    return text + "\xC3\xA9";
}

void runScan(benchmark::State& state, const std::string& text) {
    std::size_t findings = 0;
    for (auto _ : state) {
        OutboundScanReport report = OutboundPrivacyShield::scan(text);
        findings = report.findings.size();
        benchmark::DoNotOptimize(report);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_Scan10KBPaste(benchmark::State& state) {
    static const std::string text = pasteWithSecrets(10 * 1000);
    runScan(state, text);
}
BENCHMARK(BM_Scan10KBPaste)->Unit(benchmark::kMicrosecond);

void BM_Scan1MBText(benchmark::State& state) {
    static const std::string text = pasteWithSecrets(1000 * 1000);
    runScan(state, text);
}
BENCHMARK(BM_Scan1MBText)->Unit(benchmark::kMillisecond);

// Linearity: 1, 2, 5 and 10 MB of the same kind of text; compare the bytes per second.
void BM_ScanMegabytes(benchmark::State& state) {
    std::string text = pasteWithSecrets(static_cast<std::size_t>(state.range(0)) * 1000 * 1000);
    runScan(state, text);
}
BENCHMARK(BM_ScanMegabytes)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ScanHostileDigits(benchmark::State& state) {
    static const std::string text = hostileDigits();
    runScan(state, text);
}
BENCHMARK(BM_ScanHostileDigits)->Unit(benchmark::kMillisecond);

void BM_ScanHostileUnclosedHeader(benchmark::State& state) {
    static const std::string text = hostileHeader();
    runScan(state, text);
}
BENCHMARK(BM_ScanHostileUnclosedHeader)->Unit(benchmark::kMillisecond);

void BM_ScanHostileManyUnclosedHeaders(benchmark::State& state) {
    static const std::string text = hostileHeaders();
    runScan(state, text);
}
BENCHMARK(BM_ScanHostileManyUnclosedHeaders)->Unit(benchmark::kMillisecond);

void BM_ScanHostileKeyPrefixes(benchmark::State& state) {
    static const std::string text = hostileKeyPrefixes();
    runScan(state, text);
}
BENCHMARK(BM_ScanHostileKeyPrefixes)->Unit(benchmark::kMillisecond);

void BM_ScanGeneratedPaste(benchmark::State& state, const std::string& name) {
    std::string text = readFile(std::filesystem::path(g_pasteDir) / name);
    runScan(state, text);
}

struct Planted {
    std::string kind;
    std::string value;
};

// Prints, for one generated paste, which planted items were found and how many card matches
// are not planted cards.
void accountFor(const std::string& name) {
    std::filesystem::path dir(g_pasteDir);
    std::string text = readFile(dir / (name + ".txt"));
    std::ifstream tsv(dir / (name + ".planted.tsv"));
    std::vector<Planted> planted;
    for (std::string line; std::getline(tsv, line);) {
        std::size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            planted.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
    }
    std::vector<OutboundPrivacyShield::CandidateMatch> candidates =
        OutboundPrivacyShield::collectCandidates(text);
    std::size_t found = 0;
    std::string missing;
    for (const Planted& item : planted) {
        bool hit = false;
        for (const auto& candidate : candidates) {
            // A PEM block is listed by its first line; everything else by its whole value.
            if (candidate.matchedText == item.value ||
                (item.kind == "pem" && candidate.matchedText.rfind(item.value, 0) == 0)) {
                hit = true;
                break;
            }
        }
        found += hit ? 1 : 0;
        if (!hit) {
            missing += " " + item.kind + ":" + item.value;
        }
    }
    std::size_t cardMatches = 0;
    std::size_t unplantedCards = 0;
    for (const auto& candidate : candidates) {
        if (candidate.kind != SensitiveDataKind::paymentCard) {
            continue;
        }
        ++cardMatches;
        bool isPlanted = false;
        for (const Planted& item : planted) {
            isPlanted = isPlanted || (item.kind == "card" && item.value == candidate.matchedText);
        }
        unplantedCards += isPlanted ? 0 : 1;
    }
    std::fprintf(stderr,
                 "%s: planted %zu, found %zu; card matches %zu, of which not planted cards %zu\n",
                 name.c_str(), planted.size(), found, cardMatches, unplantedCards);
    if (!missing.empty()) {
        std::fprintf(stderr, "  not found:%s\n", missing.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            g_pasteDir = argv[i];
        }
    }
    if (!g_pasteDir.empty()) {
        for (const char* name : {"paste-10kb", "paste-1mb"}) {
            accountFor(name);
            benchmark::RegisterBenchmark((std::string("BM_ScanGenerated/") + name).c_str(),
                                         BM_ScanGeneratedPaste, std::string(name) + ".txt")
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
