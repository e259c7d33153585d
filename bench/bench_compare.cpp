// Document comparison: two 200 KB documents, and two versions of a 1 MB page.
//
//   bench_compare [--benchmark_...] [PAIR_DIR]
//
// PAIR_DIR holds v1.txt and v2.txt from the anchors' gen_diff_pair.py (one sentence a line);
// when it is given they are compared too, and the anchor, `diff v1.txt v2.txt` run as a whole
// process as a user would run it, is timed in the same run (BM_GnuDiffPagePair, wall time).
// The comparison is meant to take at most five times as long as the anchor.

#include "runtime/BMDiffEngine.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

namespace {

std::string g_pairDir;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A contract-like document of about `bytes`; `revision` 1 drops, edits and inserts about one
// sentence in a hundred and raises the amounts, like a revised quote.
std::string document(std::size_t bytes, int revision) {
    static const char* words[] = {"the",       "client",       "shall",       "pay",      "invoice",
                                  "within",    "days",         "receipt",     "notice",   "party",
                                  "services",  "fee",          "amount",      "term",     "renewal",
                                  "liability", "confidential", "termination", "agreement"};
    std::mt19937 text(5);
    std::mt19937 edits(9);
    std::string out;
    out.reserve(bytes + 200);
    int sentence = 0;
    while (out.size() < bytes) {
        std::string s = "Section " + std::to_string(++sentence) + ":";
        int count = 8 + static_cast<int>(text() % 14);
        for (int i = 0; i < count; ++i) {
            s += ' ';
            s += words[text() % std::size(words)];
        }
        unsigned amount = 100 + text() % 90000;
        s += " for $" + std::to_string(amount);
        unsigned roll = edits() % 100;
        if (revision == 1 && roll == 0) {
            continue; // dropped
        }
        if (revision == 1 && roll == 1) {
            s += " as amended";
        }
        out += s + (sentence % 5 == 0 ? ".\n" : ". ");
        if (revision == 1 && roll == 2) {
            out += "Inserted clause number " + std::to_string(sentence) + " applies. ";
        }
    }
    return out;
}

void runCompare(benchmark::State& state, const std::string& a, const std::string& b) {
    for (auto _ : state) {
        BMDocumentDiffReport report = BMDiffEngine::compareDocuments(a, b, "A", "B");
        benchmark::DoNotOptimize(report);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (a.size() + b.size())));
}

void BM_Compare200KB(benchmark::State& state) {
    static const std::string a = document(200 * 1000, 0);
    static const std::string b = document(200 * 1000, 1);
    runCompare(state, a, b);
}
BENCHMARK(BM_Compare200KB)->Unit(benchmark::kMillisecond);

void BM_Compare1MB(benchmark::State& state) {
    static const std::string a = document(1000 * 1000, 0);
    static const std::string b = document(1000 * 1000, 1);
    runCompare(state, a, b);
}
BENCHMARK(BM_Compare1MB)->Unit(benchmark::kMillisecond);

void BM_ComparePagePair(benchmark::State& state) {
    static const std::string a = readFile(std::filesystem::path(g_pairDir) / "v1.txt");
    static const std::string b = readFile(std::filesystem::path(g_pairDir) / "v2.txt");
    runCompare(state, a, b);
}

// Runs `diff v1.txt v2.txt` with its output discarded and waits for it; false when it cannot be
// started or ends in trouble (status 2; status 1 only says that the files differ).
bool runGnuDiff(const std::string& a, const std::string& b) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "diff";
    char* argv[] = {program.data(), const_cast<char*>(a.c_str()), const_cast<char*>(b.c_str()),
                    nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "diff", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) < 2;
}

void BM_GnuDiffPagePair(benchmark::State& state) {
    const std::string a = (std::filesystem::path(g_pairDir) / "v1.txt").string();
    const std::string b = (std::filesystem::path(g_pairDir) / "v2.txt").string();
    for (auto _ : state) {
        if (!runGnuDiff(a, b)) {
            state.SkipWithError("diff could not be run");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            g_pairDir = argv[i];
        }
    }
    if (!g_pairDir.empty()) {
        benchmark::RegisterBenchmark("BM_ComparePagePair", BM_ComparePagePair)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_GnuDiffPagePair", BM_GnuDiffPagePair)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
