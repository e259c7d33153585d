#include "core/SensitiveDataDetectors.h"

#include "DetectorText.h"

#include <array>
#include <string.h>

// How each scanner reproduces its pattern is explained above the scanner. Common to all: the
// regex engine tries start positions left to right, and after a match it goes on searching at
// the match's end; the scanners do the same. Word boundaries are DetectorText::wordBoundary,
// which follows the engine's rule exactly.

namespace {

using SensitiveDataDetectors::Match;
constexpr std::size_t npos = std::string_view::npos;

std::size_t findText(std::string_view text, std::string_view needle, std::size_t from) {
    if (from >= text.size()) {
        return npos;
    }
    const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : npos;
}

bool hasAt(std::string_view text, std::size_t at, std::string_view literal) {
    return at <= text.size() && text.substr(at, literal.size()) == literal;
}

// ---- cryptographicKey ------------------------------------------------------------------------
// "-----BEGIN [A-Z ]*PRIVATE KEY-----[\s\S]*?-----END [A-Z ]*PRIVATE KEY-----"
// "PRIVATE KEY" is itself made of [A-Z ], and [A-Z ] holds no dash, so a header can only end
// where the whole run of [A-Z ] after "BEGIN " ends with "PRIVATE KEY" and is followed by
// "-----": there is exactly one way to match it, and likewise the end line. The lazy middle
// then stops at the first valid end line. When a valid header finds no end line after it, no
// later header can either, so the search stops instead of rescanning the rest of the text for
// every further header.

// The end of "[A-Z ]*PRIVATE KEY-----" starting at `from`, or npos.
std::size_t keyLabelEnd(std::string_view text, std::size_t from) {
    std::size_t run = from;
    while (run < text.size() && ((text[run] >= 'A' && text[run] <= 'Z') || text[run] == ' ')) {
        ++run;
    }
    constexpr std::string_view kLabel = "PRIVATE KEY";
    if (run - from < kLabel.size() || text.substr(run - kLabel.size(), kLabel.size()) != kLabel ||
        !hasAt(text, run, "-----")) {
        return npos;
    }
    return run + 5;
}

std::vector<Match> privateKeyBlocks(std::string_view text) {
    constexpr std::string_view kBegin = "-----BEGIN ";
    constexpr std::string_view kEnd = "-----END ";
    std::vector<Match> found;
    std::size_t position = 0;
    while (true) {
        std::size_t begin = findText(text, kBegin, position);
        if (begin == npos) {
            break;
        }
        std::size_t headerEnd = keyLabelEnd(text, begin + kBegin.size());
        if (headerEnd == npos) {
            position = begin + 1;
            continue;
        }
        std::size_t blockEnd = npos;
        for (std::size_t end = findText(text, kEnd, headerEnd); end != npos;
             end = findText(text, kEnd, end + 1)) {
            blockEnd = keyLabelEnd(text, end + kEnd.size());
            if (blockEnd != npos) {
                break;
            }
        }
        if (blockEnd == npos) {
            break;
        }
        found.push_back({begin, blockEnd});
        position = blockEnd;
    }
    return found;
}

// ---- apiSecretKey ----------------------------------------------------------------------------
// "\b(?:sk_live_[A-Za-z0-9_]{10,}|sk_test_…|rk_live_…|sk-(?:proj-)?[A-Za-z0-9_-]{20,}|
//  AKIA[0-9A-Z]{16}|ghp_[A-Za-z0-9]{24,}|github_pat_[A-Za-z0-9_]{24,}|xox[baprs]-[A-Za-z0-9-]{16,})\b"
// At any position at most one prefix fits, so at most one alternative can apply. For a body of
// word characters only, no position inside the body is a word boundary, so the greedy body can
// only end where its run of body characters ends. For a body that also takes dashes the greedy
// body ends at the last word boundary of its run; that boundary is the same for every key that
// starts inside the run, so it is found once per run ("sk-sk-sk-…" stays linear). With or
// without "proj-", the end is that same boundary, so the optional group changes nothing.

enum class KeyBody { wordChars, alnum, upperAlnum, wordCharsOrDash, alnumOrDash };

bool inBody(KeyBody body, unsigned char c) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (body) {
    case KeyBody::wordChars:
        return alnum || c == '_';
    case KeyBody::alnum:
        return alnum;
    case KeyBody::upperAlnum:
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    case KeyBody::wordCharsOrDash:
        return alnum || c == '_' || c == '-';
    case KeyBody::alnumOrDash:
        return alnum || c == '-';
    }
    return false;
}

std::size_t bodyRunEnd(std::string_view text, std::size_t from, KeyBody body) {
    std::size_t end = from;
    while (end < text.size() && inBody(body, static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    return end;
}

// The last word boundary in (from, runEnd] of a run of ASCII body characters, remembered per
// run so that every key starting in the same run reuses it.
class LastBoundaryOfRun {
public:
    std::size_t find(const DetectorText& text, std::size_t from, std::size_t runEnd) {
        if (runEnd != m_runEnd) {
            m_runEnd = runEnd;
            m_boundary = npos;
            if (text.wordBoundary(runEnd)) {
                m_boundary = runEnd;
            } else {
                for (std::size_t at = runEnd - 1; at > from; --at) {
                    if (DetectorText::isAsciiWord(text.byte(at - 1)) !=
                        DetectorText::isAsciiWord(text.byte(at))) {
                        m_boundary = at;
                        break;
                    }
                }
            }
        }
        // Keys are visited left to right, so a later key's `from` is never before an earlier
        // one's; a boundary at or before `from` means none inside this key's body.
        return m_boundary != npos && m_boundary > from ? m_boundary : npos;
    }

private:
    std::size_t m_runEnd = npos;
    std::size_t m_boundary = npos;
};

struct KeyShape {
    std::size_t bodyStart = 0;
    KeyBody body = KeyBody::wordChars;
    std::size_t minimum = 0;
    bool exact = false; // the body has exactly `minimum` characters
};

// The alternative whose prefix stands at `at`, if any.
bool keyShapeAt(std::string_view text, std::size_t at, KeyShape& shape) {
    switch (text[at]) {
    case 's':
        if (hasAt(text, at, "sk_live_") || hasAt(text, at, "sk_test_")) {
            shape = {at + 8, KeyBody::wordChars, 10, false};
            return true;
        }
        if (hasAt(text, at, "sk-")) {
            shape = {at + 3, KeyBody::wordCharsOrDash, 20, false};
            return true;
        }
        return false;
    case 'r':
        if (hasAt(text, at, "rk_live_")) {
            shape = {at + 8, KeyBody::wordChars, 10, false};
            return true;
        }
        return false;
    case 'A':
        if (hasAt(text, at, "AKIA")) {
            shape = {at + 4, KeyBody::upperAlnum, 16, true};
            return true;
        }
        return false;
    case 'g':
        if (hasAt(text, at, "ghp_")) {
            shape = {at + 4, KeyBody::alnum, 24, false};
            return true;
        }
        if (hasAt(text, at, "github_pat_")) {
            shape = {at + 11, KeyBody::wordChars, 24, false};
            return true;
        }
        return false;
    case 'x':
        if (hasAt(text, at, "xox") && at + 4 < text.size() &&
            std::string_view("baprs").find(text[at + 3]) != npos && text[at + 4] == '-') {
            shape = {at + 5, KeyBody::alnumOrDash, 16, false};
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Whether the two bytes at `at` can begin a key prefix ("sk", "rk", "AK", "gh", "gi", "xo"):
// a cheap test that lets most of the text through without looking further.
bool mayStartKey(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) {
        return false;
    }
    char second = text[at + 1];
    switch (text[at]) {
    case 's':
    case 'r':
        return second == 'k';
    case 'A':
        return second == 'K';
    case 'g':
        return second == 'h' || second == 'i';
    case 'x':
        return second == 'o';
    default:
        return false;
    }
}

std::vector<Match> secretKeys(std::string_view utf8) {
    DetectorText text(utf8);
    std::vector<Match> found;
    LastBoundaryOfRun dashedSk;
    LastBoundaryOfRun dashedXox;
    std::size_t at = 0;
    while (at < utf8.size()) {
        KeyShape shape;
        if (!mayStartKey(utf8, at) || !keyShapeAt(utf8, at, shape) || !text.wordBoundary(at)) {
            ++at;
            continue;
        }
        std::size_t end = npos;
        if (shape.exact) {
            std::size_t bodyEnd = shape.bodyStart + shape.minimum;
            if (bodyRunEnd(utf8, shape.bodyStart, shape.body) >= bodyEnd &&
                text.wordBoundary(bodyEnd)) {
                end = bodyEnd;
            }
        } else if (shape.body == KeyBody::wordCharsOrDash || shape.body == KeyBody::alnumOrDash) {
            std::size_t runEnd = bodyRunEnd(utf8, shape.bodyStart, shape.body);
            LastBoundaryOfRun& cache =
                shape.body == KeyBody::wordCharsOrDash ? dashedSk : dashedXox;
            std::size_t boundary = cache.find(text, shape.bodyStart, runEnd);
            if (boundary != npos && boundary - shape.bodyStart >= shape.minimum) {
                end = boundary;
            }
        } else {
            std::size_t runEnd = bodyRunEnd(utf8, shape.bodyStart, shape.body);
            if (runEnd - shape.bodyStart >= shape.minimum && text.wordBoundary(runEnd)) {
                end = runEnd;
            }
        }
        if (end == npos) {
            ++at;
            continue;
        }
        found.push_back({at, end});
        at = end;
    }
    return found;
}

// ---- ssn -------------------------------------------------------------------------------------
// "\b(?!000|666|9\d\d)\d{3}[- ](?!00)\d{2}[- ](?!0000)\d{4}\b": a fixed shape with nothing to
// backtrack into. The look-aheads compare ASCII text literally, so digits of other scripts pass
// them, as in the engine. A leading "9" followed by two more digits is exactly what the first
// look-ahead refuses, and \d{3} needs those digits anyway.

std::size_t digits(const DetectorText& text, std::size_t at, int count) {
    for (int i = 0; i < count && at != npos; ++i) {
        at = text.digitEnd(at);
    }
    return at;
}

std::size_t socialSecurityNumberAt(const DetectorText& text, std::string_view utf8,
                                   std::size_t start) {
    if (hasAt(utf8, start, "000") || hasAt(utf8, start, "666") || utf8[start] == '9') {
        return npos;
    }
    std::size_t at = digits(text, start, 3);
    if (at == npos || at >= utf8.size() || (utf8[at] != '-' && utf8[at] != ' ')) {
        return npos;
    }
    ++at;
    if (hasAt(utf8, at, "00")) {
        return npos;
    }
    at = digits(text, at, 2);
    if (at == npos || at >= utf8.size() || (utf8[at] != '-' && utf8[at] != ' ')) {
        return npos;
    }
    ++at;
    if (hasAt(utf8, at, "0000")) {
        return npos;
    }
    at = digits(text, at, 4);
    if (at == npos || !text.wordBoundary(at)) {
        return npos;
    }
    return at;
}

// Visits every position where a decimal digit starts that is also a word boundary (a digit is
// a word character, so only such positions can begin a match that starts with \b\d). `match`
// returns the end of a match starting there, or npos; the walk goes on after each match.
template <typename MatchAt>
std::vector<Match> digitLedMatches(std::string_view utf8, MatchAt match) {
    DetectorText text(utf8);
    std::vector<Match> found;
    std::size_t at = 0;
    while (at < utf8.size()) {
        unsigned char byte = text.byte(at);
        if (byte < 0x80 && (byte < '0' || byte > '9')) {
            ++at;
            continue;
        }
        std::size_t next = text.digitEnd(at);
        if (next == npos) {
            at = text.at(at).next;
            continue;
        }
        std::size_t end = text.wordBoundary(at) ? match(text, at) : npos;
        if (end == npos) {
            at = next;
            continue;
        }
        found.push_back({at, end});
        at = end;
    }
    return found;
}

// ---- paymentCard -----------------------------------------------------------------------------
// "\b(?:\d[ -]*?){13,19}\b". Each unit is a digit followed by a lazy run of blanks and dashes.
// Working through the engine's order (greedy count, lazy separators): after the 13th or a later
// digit, a following blank or dash ends the match right after that digit, because "no separator"
// is tried first and a boundary always lies between a digit and a separator. Before the 13th
// digit a separator run must be taken whole to reach the next digit. Without a separator the
// next digit continues the match up to the 19th; a 20th digit right after the 19th, or a word
// character after the last digit, leaves no way to match at this start. Each start therefore
// reads at most 19 digits and their separators, in one forward walk.

std::size_t cardNumberAt(const DetectorText& text, std::string_view utf8, std::size_t start) {
    std::size_t digitAt = start;
    for (int count = 1;; ++count) {
        std::size_t after = text.digitEnd(digitAt);
        std::size_t separatorsEnd = after;
        while (separatorsEnd < utf8.size() &&
               (utf8[separatorsEnd] == ' ' || utf8[separatorsEnd] == '-')) {
            ++separatorsEnd;
        }
        if (separatorsEnd > after) {
            if (count >= 13) {
                return after;
            }
            if (text.digitEnd(separatorsEnd) == npos) {
                return npos;
            }
            digitAt = separatorsEnd;
            continue;
        }
        if (text.digitEnd(after) != npos) {
            if (count >= 19) {
                return npos;
            }
            digitAt = after;
            continue;
        }
        return count >= 13 && text.wordBoundary(after) ? after : npos;
    }
}

// ---- taxEIN ----------------------------------------------------------------------------------
// "(?i)\b(?:EIN|FEIN|Tax\s*ID)\s*[:#]?\s*(\d{2}-\d{7})\b". The first letter picks the
// alternative. No character outside ASCII case-folds to any letter of the labels, so comparing
// ASCII letters without case is the engine's case-insensitive match here. The white space and
// the optional colon or number sign must be followed by a digit, and neither is a digit, so each
// greedy run can only be taken whole.

bool letterIs(std::string_view utf8, std::size_t at, char lower) {
    // Only the two ASCII cases of a letter turn into `lower` when bit 0x20 is set.
    return at < utf8.size() && (utf8[at] | 0x20) == lower;
}

bool lettersAre(std::string_view utf8, std::size_t at, std::string_view lower) {
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (!letterIs(utf8, at + i, lower[i])) {
            return false;
        }
    }
    return true;
}

// The end of the label starting at `at`, or npos.
std::size_t taxLabelEnd(const DetectorText& text, std::string_view utf8, std::size_t at) {
    switch (utf8[at] | 0x20) {
    case 'e':
        return lettersAre(utf8, at, "ein") ? at + 3 : npos;
    case 'f':
        return lettersAre(utf8, at, "fein") ? at + 4 : npos;
    case 't': {
        if (!lettersAre(utf8, at, "tax")) {
            return npos;
        }
        std::size_t id = text.skipSpaces(at + 3);
        return lettersAre(utf8, id, "id") ? id + 2 : npos;
    }
    default:
        return npos;
    }
}

std::vector<Match> taxNumbers(std::string_view utf8) {
    DetectorText text(utf8);
    std::vector<Match> found;
    std::size_t at = 0;
    while (at < utf8.size()) {
        // Only "ei", "fe" and "ta" in any case can begin a label.
        unsigned char first = text.byte(at) | 0x20;
        unsigned char second = at + 1 < utf8.size() ? text.byte(at + 1) | 0x20 : 0;
        if (!((first == 'e' && second == 'i') || (first == 'f' && second == 'e') ||
              (first == 't' && second == 'a'))) {
            ++at;
            continue;
        }
        std::size_t labelEnd = taxLabelEnd(text, utf8, at);
        if (labelEnd == npos || !text.wordBoundary(at)) {
            ++at;
            continue;
        }
        std::size_t number = text.skipSpaces(labelEnd);
        if (number < utf8.size() && (utf8[number] == ':' || utf8[number] == '#')) {
            number = text.skipSpaces(number + 1);
        }
        std::size_t end = digits(text, number, 2);
        if (end != npos && end < utf8.size() && utf8[end] == '-') {
            end = digits(text, end + 1, 7);
        } else {
            end = npos;
        }
        if (end == npos || !text.wordBoundary(end)) {
            ++at;
            continue;
        }
        found.push_back({number, end});
        at = end;
    }
    return found;
}

} // namespace

namespace SensitiveDataDetectors {

std::string_view pattern(SensitiveDataKind kind) {
    switch (kind) {
    case SensitiveDataKind::cryptographicKey:
        return R"(-----BEGIN [A-Z ]*PRIVATE KEY-----[\s\S]*?-----END [A-Z ]*PRIVATE KEY-----)";
    case SensitiveDataKind::apiSecretKey:
        return R"(\b(?:sk_live_[A-Za-z0-9_]{10,}|sk_test_[A-Za-z0-9_]{10,}|rk_live_[A-Za-z0-9_]{10,})"
               R"(|sk-(?:proj-)?[A-Za-z0-9_-]{20,}|AKIA[0-9A-Z]{16}|ghp_[A-Za-z0-9]{24,})"
               R"(|github_pat_[A-Za-z0-9_]{24,}|xox[baprs]-[A-Za-z0-9-]{16,})\b)";
    case SensitiveDataKind::ssn:
        return R"(\b(?!000|666|9\d\d)\d{3}[- ](?!00)\d{2}[- ](?!0000)\d{4}\b)";
    case SensitiveDataKind::taxEIN:
        return R"((?i)\b(?:EIN|FEIN|Tax\s*ID)\s*[:#]?\s*(\d{2}-\d{7})\b)";
    case SensitiveDataKind::paymentCard:
        return R"(\b(?:\d[ -]*?){13,19}\b)";
    }
    return "";
}

std::vector<Match> matches(SensitiveDataKind kind, std::string_view utf8) {
    switch (kind) {
    case SensitiveDataKind::cryptographicKey:
        return privateKeyBlocks(utf8);
    case SensitiveDataKind::apiSecretKey:
        return secretKeys(utf8);
    case SensitiveDataKind::ssn:
        return digitLedMatches(utf8, [&](const DetectorText& text, std::size_t start) {
            return socialSecurityNumberAt(text, utf8, start);
        });
    case SensitiveDataKind::taxEIN:
        return taxNumbers(utf8);
    case SensitiveDataKind::paymentCard:
        return digitLedMatches(utf8, [&](const DetectorText& text, std::size_t start) {
            return cardNumberAt(text, utf8, start);
        });
    }
    return {};
}

} // namespace SensitiveDataDetectors
