/*
 * Wraps a compiled ICU regular expression behind UTF-16 and UTF-8 entry points. Each call makes a
 * fresh matcher carrying the configured time limit. A stop at that limit is reported as failure
 * (nullopt or false), and a process-wide counter records it. A pattern that fails to compile
 * aborts the process at construction.
 */
#include "runtime/IcuRegex.h"

#include "runtime/TextUnits.h"

#include <atomic>

namespace {

// Counted across all patterns and threads; relaxed ordering suffices because only the running
// total is read.
std::atomic<std::uint64_t> gTimeLimitHits{0};

// Counts a stop at the time limit; returns the status unchanged so callers can test it inline.
UErrorCode noteStatus(UErrorCode status) {
    if (status == U_REGEX_TIME_OUT) {
        gTimeLimitHits.fetch_add(1, std::memory_order_relaxed);
    }
    return status;
}

} // namespace

std::uint64_t IcuRegex::timeLimitHits() {
    return gTimeLimitHits.load(std::memory_order_relaxed);
}

#include <atomic>
#include <cstdio>
#include <cstdlib>

IcuRegex::IcuRegex(std::string_view pattern, uint32_t flags, int32_t timeLimit)
    : m_timeLimit(timeLimit) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    m_pattern.reset(
        icu::RegexPattern::compile(TextUnits::toUnicode(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !m_pattern) {
        std::fprintf(stderr, "invalid regular expression (%s) at offset %d: %.*s\n",
                     u_errorName(status), parseError.offset, static_cast<int>(pattern.size()),
                     pattern.data());
        std::abort();
    }
}

IcuRegex::~IcuRegex() = default;

std::unique_ptr<icu::RegexMatcher> IcuRegex::matcher(const icu::UnicodeString& input) const {
    UErrorCode status = U_ZERO_ERROR;
    // Returns null when ICU cannot create a matcher; callers turn that into their own failure
    // result.
    std::unique_ptr<icu::RegexMatcher> result(m_pattern->matcher(input, status));
    if (U_FAILURE(status) || !result) {
        return nullptr;
    }
    // The limit applies to each match operation run on this matcher.
    result->setTimeLimit(m_timeLimit, status);
    return result;
}

int32_t IcuRegex::Match::start() const {
    UErrorCode status = U_ZERO_ERROR;
    return matcher.start(status);
}

int32_t IcuRegex::Match::end() const {
    UErrorCode status = U_ZERO_ERROR;
    return matcher.end(status);
}

icu::UnicodeString IcuRegex::Match::group(int32_t number) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = matcher.group(number, status);
    // A failed lookup, such as a group number the pattern lacks, yields an empty string, just as a
    // group that matched empty text does.
    return U_SUCCESS(status) ? text : icu::UnicodeString();
}

bool IcuRegex::Match::hasGroup(int32_t number) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t start = matcher.start(number, status);
    // A group that took no part in the match reports start -1, which tells it apart from one that
    // matched empty text.
    return U_SUCCESS(status) && start >= 0;
}

// Returns false when no matcher could be made or on any error, a timeout included; returns true
// when the visitor stopped early by returning false, or when every match was visited.
bool IcuRegex::forEachMatch(const icu::UnicodeString& input,
                            const std::function<bool(const Match&)>& visit) const {
    std::unique_ptr<icu::RegexMatcher> m = matcher(input);
    if (!m) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    while (m->find(status)) {
        if (U_FAILURE(noteStatus(status))) {
            return false;
        }
        if (!visit(Match{*m})) {
            return true;
        }
    }
    // find returns false on error, so a timeout during the search ends the loop and is caught
    // here.
    return U_SUCCESS(noteStatus(status));
}

std::optional<bool> IcuRegex::find(const icu::UnicodeString& input) const {
    std::unique_ptr<icu::RegexMatcher> m = matcher(input);
    if (!m) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    bool found = m->find(status);
    // nullopt means the search could not finish, as distinct from a definite false.
    if (U_FAILURE(noteStatus(status))) {
        return std::nullopt;
    }
    return found;
}

std::optional<bool> IcuRegex::find(std::string_view utf8) const {
    icu::UnicodeString input = TextUnits::toUnicode(utf8);
    return find(input);
}

std::optional<icu::UnicodeString>
IcuRegex::replaceAll(const icu::UnicodeString& input, const icu::UnicodeString& replacement) const {
    std::unique_ptr<icu::RegexMatcher> m = matcher(input);
    if (!m) {
        return std::nullopt;
    }
    // RegexMatcher::replaceAll searches with the status-less find(), which reports a stop at the
    // time limit as "no further match" and hands back a half-replaced text as a success. The
    // loop is written out so that such a stop is seen.
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result;
    while (m->find(status)) {
        if (U_FAILURE(status)) {
            break;
        }
        m->appendReplacement(result, replacement, status);
        if (U_FAILURE(status)) {
            break;
        }
    }
    if (U_FAILURE(noteStatus(status))) {
        return std::nullopt;
    }
    // Copies the text after the last match; reached only when the loop ended without error.
    m->appendTail(result);
    return result;
}

// Converts both ways around the UTF-16 overload and passes its nullopt through.
std::optional<std::string> IcuRegex::replaceAll(std::string_view utf8,
                                                std::string_view replacement) const {
    icu::UnicodeString input = TextUnits::toUnicode(utf8);
    std::optional<icu::UnicodeString> result = replaceAll(input, TextUnits::toUnicode(replacement));
    if (!result) {
        return std::nullopt;
    }
    return TextUnits::toUtf8(*result);
}
