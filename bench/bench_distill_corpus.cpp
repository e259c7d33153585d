// Source-path distillation over folders of saved pages: throughput, the slowest page and peak
// memory, measured the same way as the comparison scripts in the shared bench-anchors folder
// (each page read into memory first, warm-up runs, the median of the timed runs), so the two
// summaries can be set side by side.
//
//   bench_distill_corpus [--runs N] [--warmup N] [--tsv FILE] [--compare ANCHOR.tsv] PATH...
//
// PATH is a folder (its *.html files, sorted by name) or a single file. --compare reads the
// per-page TSV the anchor script writes with --tsv and reports, page by page, how our time
// compares with the anchor's on the same file.

#include "core/DOMDistiller.h"
#include "runtime/IcuRegex.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// One result per page file; the times come from timed runs only, warm-ups excluded.
struct PageResult {
    std::string name;
    // The file's byte count as read, which msPerMB and the TSV use.
    std::size_t bytes = 0;
    double medianMs = 0;
    double maxMs = 0;       // the slowest single run, to catch a stage that stalls now and then
    double medianCpuMs = 0; // processor time: steadier than wall time on a shared machine
    // Blocks, tables and tampering come from the last run's snapshot.
    std::size_t blocks = 0;
    std::size_t tables = 0;
    std::int64_t tampering = 0;

    // Milliseconds per decimal megabyte: 12 ms on 2,000,000 bytes gives 6 ms/MB.
    double msPerMB() const { return medianMs / (static_cast<double>(bytes) / 1e6); }
};

// Takes a copy so sorting leaves the caller's vector alone. An even count averages the middle
// pair: {3, 1, 4, 2} sorts to 1, 2, 3, 4 and gives 2.5. Callers pass at least one value, since
// main keeps --runs at 1 or more.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Reads in binary mode so the byte count matches the file on disk.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Folders are scanned one level deep for regular files with the exact extension ".html"
// (case-sensitive), sorted by path; a named file is taken whatever its extension. Inputs keep the
// order given, and any input that is neither file nor folder ends the program with status 2.
std::vector<std::filesystem::path> pagesOf(const std::vector<std::string>& inputs) {
    std::vector<std::filesystem::path> pages;
    for (const std::string& input : inputs) {
        if (std::filesystem::is_directory(input)) {
            std::vector<std::filesystem::path> found;
            for (const auto& entry : std::filesystem::directory_iterator(input)) {
                if (entry.is_regular_file() && entry.path().extension() == ".html") {
                    found.push_back(entry.path());
                }
            }
            std::sort(found.begin(), found.end());
            pages.insert(pages.end(), found.begin(), found.end());
        } else if (std::filesystem::is_regular_file(input)) {
            pages.emplace_back(input);
        } else {
            std::cerr << "bench_distill_corpus: no such file or folder: " << input << '\n';
            std::exit(2);
        }
    }
    return pages;
}

// Processor time of the whole process, in milliseconds.
double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Reads the page before timing so file input is never measured; each run records wall and
// processor time around the same distill call.
PageResult measure(const std::filesystem::path& path, int warmup, int runs) {
    const std::string html = readAll(path);
    const std::string url = "file://" + std::filesystem::absolute(path).string();
    PageResult result;
    result.name = path.filename().string();
    result.bytes = html.size();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    // With the defaults this is 1 + 3 = 4 distills, the first discarded.
    for (int run = 0; run < warmup + runs; ++run) {
        const double cpuStart = cpuMs();
        const auto start = std::chrono::steady_clock::now();
        PageDistillSnapshot snapshot = DOMDistiller::distill(html, url);
        const auto stop = std::chrono::steady_clock::now();
        const double cpuStop = cpuMs();
        if (run >= warmup) {
            times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
            cpuTimes.push_back(cpuStop - cpuStart);
        }
        // Overwritten on every run, warm-ups included, so the last run's counts are kept.
        result.blocks = snapshot.blocks.size();
        result.tables = snapshot.tables.size();
        result.tampering = snapshot.neutralizedPromptInjections;
    }
    result.medianMs = median(times);
    result.medianCpuMs = median(cpuTimes);
    // The slowest timed run; warm-up runs cannot set it.
    result.maxMs = *std::max_element(times.begin(), times.end());
    return result;
}

// file -> total_ms from the anchor script's TSV (header: file, bytes, total_ms, ...).
std::map<std::string, double> readAnchorTsv(const std::string& path) {
    std::map<std::string, double> anchor;
    std::ifstream file(path);
    std::string line;
    // The first line is the header and is skipped.
    std::getline(file, line); // header
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name, bytes, totalMs;
        // Lines with fewer than three tab-separated fields are skipped.
        if (std::getline(fields, name, '\t') && std::getline(fields, bytes, '\t') &&
            std::getline(fields, totalMs, '\t')) {
            try {
                // A non-numeric time makes stod throw; the catch drops that line.
                double ms = std::stod(totalMs);
                if (ms == ms) { // a page the anchor failed on is NaN: no comparison
                    anchor[name] = ms;
                }
            } catch (const std::exception&) {
            }
        }
    }
    return anchor;
}

// Pairs each page with the anchor's time for the same file name and prints how many pages are
// slower and the five worst ratios.
void compare(const std::vector<PageResult>& results, const std::map<std::string, double>& anchor) {
    std::size_t compared = 0;
    std::vector<std::pair<double, const PageResult*>> ratios; // ours / anchor
    for (const PageResult& page : results) {
        auto it = anchor.find(page.name);
        // Pages the anchor lacks, or with a time of zero or less, are skipped, which also keeps
        // the division below from dividing by zero.
        if (it == anchor.end() || it->second <= 0) {
            continue;
        }
        ++compared;
        // Ours 3 ms against the anchor's 2 ms gives a ratio of 1.5, counted as slower.
        ratios.emplace_back(page.medianMs / it->second, &page);
    }
    // Sorted in descending order, so the worst ratios print first.
    std::sort(ratios.begin(), ratios.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    const auto slower =
        std::count_if(ratios.begin(), ratios.end(), [](const auto& r) { return r.first > 1.0; });
    std::printf("compared_with_anchor: %zu pages, slower than the anchor on %zu\n", compared,
                static_cast<std::size_t>(slower));
    for (std::size_t i = 0; i < std::min<std::size_t>(5, ratios.size()); ++i) {
        const PageResult& page = *ratios[i].second;
        // at() finds the name, since only pages present in the anchor map entered the ratios.
        std::printf("  worst ratio %zu: %s ours %.2f ms, anchor %.2f ms, ratio %.3f\n", i + 1,
                    page.name.c_str(), page.medianMs, anchor.at(page.name), ratios[i].first);
    }
}

} // namespace

int main(int argc, char** argv) {
    int runs = 3;
    int warmup = 1;
    std::string tsvPath;
    std::string comparePath;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last, with no value after it, falls through to the usage branch below.
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue) {
            // atoi returns 0 for non-numeric text, so a bad count becomes 1 run; warm-ups may be
            // 0.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--warmup" && hasValue) {
            warmup = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--tsv" && hasValue) {
            tsvPath = argv[++i];
        } else if (arg == "--compare" && hasValue) {
            comparePath = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            std::cerr << "usage: bench_distill_corpus [--runs N] [--warmup N] [--tsv FILE] "
                         "[--compare ANCHOR.tsv] PATH...\n";
            return 2;
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) {
        std::cerr << "bench_distill_corpus: give at least one folder or page\n";
        return 2;
    }

    std::vector<PageResult> results;
    // Pages are measured one after another, in the order pagesOf returns.
    for (const auto& path : pagesOf(inputs)) {
        results.push_back(measure(path, warmup, runs));
    }
    // Reached when every given folder holds no .html file.
    if (results.empty()) {
        std::cerr << "bench_distill_corpus: no .html pages found\n";
        return 2;
    }

    if (!tsvPath.empty()) {
        std::ofstream tsv(tsvPath);
        // The first three columns match the fields readAnchorTsv reads, so a file written here can
        // itself be given to --compare.
        tsv << "file\tbytes\ttotal_ms\tmax_ms\tcpu_ms\tms_per_MB\tblocks\ttables\ttampering\n";
        for (const PageResult& page : results) {
            tsv << page.name << '\t' << page.bytes << '\t' << page.medianMs << '\t' << page.maxMs
                << '\t' << page.medianCpuMs << '\t' << page.msPerMB() << '\t' << page.blocks << '\t'
                << page.tables << '\t' << page.tampering << '\n';
        }
    }

    // Totals add per-page medians, not sums of all runs.
    double totalMs = 0;
    double totalCpuMs = 0;
    double totalBytes = 0;
    std::vector<double> perPageMsPerMB;
    for (const PageResult& page : results) {
        totalMs += page.medianMs;
        totalCpuMs += page.medianCpuMs;
        totalBytes += static_cast<double>(page.bytes);
        perPageMsPerMB.push_back(page.msPerMB());
    }
    const double megabytes = totalBytes / 1e6;
    // Three different "slowest": highest cost per MB, longest median and longest single run.
    const auto byMsPerMB = std::max_element(
        results.begin(), results.end(), [](auto& a, auto& b) { return a.msPerMB() < b.msPerMB(); });
    const auto byTime = std::max_element(results.begin(), results.end(),
                                         [](auto& a, auto& b) { return a.medianMs < b.medianMs; });
    const auto longestRun = std::max_element(results.begin(), results.end(),
                                             [](auto& a, auto& b) { return a.maxMs < b.maxMs; });

    // Peak resident memory of the whole process over all pages; ru_maxrss is in kilobytes on
    // Linux, hence the division by 1024 below.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("pages: %zu, %.3f MB, runs %d (+%d warm-up), median of runs per page\n",
                results.size(), megabytes, runs, warmup);
    std::printf("sum_median_ms: %.1f\n", totalMs);
    // Pages divided by total seconds: 50 pages in 2000 ms gives 25.0.
    std::printf("pages_per_s: %.1f\n", results.size() / (totalMs / 1000));
    // The aggregate weighs large pages by their size, while the median page figure counts each
    // page once.
    std::printf("ms_per_MB_aggregate: %.2f\n", totalMs / megabytes);
    std::printf("ms_per_MB_median_page: %.2f\n", median(perPageMsPerMB));
    std::printf("cpu_ms_per_MB_aggregate: %.2f\n", totalCpuMs / megabytes);
    std::printf("slowest_ms_per_MB: %s %.2f ms/MB (%.2f ms, %zu bytes)\n", byMsPerMB->name.c_str(),
                byMsPerMB->msPerMB(), byMsPerMB->medianMs, byMsPerMB->bytes);
    std::printf("slowest_page: %s %.2f ms (%.2f ms/MB)\n", byTime->name.c_str(), byTime->medianMs,
                byTime->msPerMB());
    std::printf("longest_single_run: %s %.2f ms\n", longestRun->name.c_str(), longestRun->maxMs);
    std::printf("peak_rss_MB: %.1f\n", usage.ru_maxrss / 1024.0);
    // Cast to match the %llu format.
    std::printf("regex_time_limit_hits: %llu\n",
                static_cast<unsigned long long>(IcuRegex::timeLimitHits()));
    if (!comparePath.empty()) {
        // The anchor comparison prints after the summary and only when --compare is given.
        compare(results, readAnchorTsv(comparePath));
    }
    return 0;
}
