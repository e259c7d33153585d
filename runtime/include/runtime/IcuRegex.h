#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/regex.h>
#include <unicode/unistr.h>

// An ICU regular expression compiled once and shared. Declare each pattern as a function-local
// `static const IcuRegex` so it is compiled on first use and never again.
//
// Every matcher made here carries a time limit, so a pattern cannot run away on hostile input:
// operations report a hit of the limit instead of hanging, and the caller applies its own rule
// for a pattern that could not be used.
class IcuRegex {
public:
    // ICU's time limit is counted in steps of roughly a millisecond of matching.
    static constexpr int32_t kDefaultTimeLimit = 2000;

    // `pattern` is ICU syntax in UTF-8; `flags` are ICU's URegexpFlag values (UREGEX_...).
    // A pattern that does not compile is a programming error and aborts with a message.
    explicit IcuRegex(std::string_view pattern, uint32_t flags = 0,
                      int32_t timeLimit = kDefaultTimeLimit);
    ~IcuRegex();
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    // A new matcher over `input`; `input` must outlive it.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& input) const;

    struct Match {
        const icu::RegexMatcher& matcher; // the current match; read groups with group()/start()
        int32_t start() const;
        int32_t end() const;
        icu::UnicodeString group(int32_t number = 0) const;
        bool hasGroup(int32_t number) const; // the group took part in this match
    };
    // Calls `visit` for every match in order; `visit` returns false to stop early.
    // Returns false when the time limit was hit (matches visited so far stay visited).
    bool forEachMatch(const icu::UnicodeString& input,
                      const std::function<bool(const Match&)>& visit) const;

    // Whether the pattern occurs anywhere in `input`; nullopt when the time limit was hit.
    std::optional<bool> find(const icu::UnicodeString& input) const;
    std::optional<bool> find(std::string_view utf8) const;

    // Every match replaced with `replacement` (ICU's $n syntax); nullopt when the time limit
    // was hit.
    std::optional<icu::UnicodeString> replaceAll(const icu::UnicodeString& input,
                                                 const icu::UnicodeString& replacement) const;
    std::optional<std::string> replaceAll(std::string_view utf8,
                                          std::string_view replacement) const;

    // How many times, in this process, an operation above stopped at the time limit. Benchmarks
    // print it, so a stage that was cut short on some page does not go unnoticed.
    static std::uint64_t timeLimitHits();

private:
    std::unique_ptr<icu::RegexPattern> m_pattern;
    int32_t m_timeLimit;
};
