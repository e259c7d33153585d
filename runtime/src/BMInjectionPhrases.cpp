#include "runtime/BMInjectionPhrases.h"

#include "runtime/IcuRegex.h"
#include "runtime/TextUnits.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unicode/utf8.h>

namespace {

// All phrases as one case-insensitive alternation of literals: the leftmost match is the
// earliest position at which any phrase starts in the line, measured in the line as written
// (lowercasing can change the length of a text, so positions in the lowercased copy would not
// do).
std::string phraseAlternation() {
    std::string alternation = "(?:";
    for (std::size_t i = 0; i < BMInjectionPhrases::kPhrases.size(); ++i) {
        alternation += i == 0 ? "\\Q" : "|\\Q";
        alternation += BMInjectionPhrases::kPhrases[i];
        alternation += "\\E";
    }
    return alternation + ")";
}

const IcuRegex& phrasePattern() {
    static const IcuRegex pattern(phraseAlternation(), UREGEX_CASE_INSENSITIVE);
    return pattern;
}

// Fragments of which every phrase contains at least one, in lowercase. A line whose lowercase
// form contains a phrase holds one of them in ASCII letters of either case: the only characters
// outside ASCII whose lowercase form holds an ASCII character are U+0130 (lowercase "i" followed
// by a combining dot, so its "i" is never followed by the next letter of a fragment) and
// U+212A KELVIN SIGN (lowercase "k"), which can end "jailbreak"; that fragment therefore stops
// before its "k".
constexpr std::array<std::string_view, 5> kFragments{
    "instructions", "system prompt", "licensed", "jailbrea", "pwned!",
};

// `text` with its ASCII capitals lowered and every other byte as it is: a byte for byte copy in
// which the fragments are found with a plain search.
std::string foldedAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = static_cast<char>(c + ((c >= 'A' && c <= 'Z') ? 'a' - 'A' : 0));
    }
    return folded;
}

} // namespace

namespace BMInjectionPhrases {

bool lineContainsPhrase(std::string_view line) {
    // The phrases are ASCII, so of the line's lowercase form only the ASCII characters matter,
    // and where they stand. Lowercasing works character by character here (the one rule that
    // looks at neighbours, for the Greek sigma, yields a sigma either way), and the only
    // characters outside ASCII that lowercase into ASCII are U+212A (to "k") and U+0130 (to
    // "i" and a combining dot). Every other character outside ASCII, and every byte that is
    // not UTF-8, is written as the one byte 0x80, which no phrase contains.
    std::string lower;
    lower.reserve(line.size());
    std::size_t at = 0;
    while (at < line.size()) {
        unsigned char byte = static_cast<unsigned char>(line[at]);
        if (byte < 0x80) {
            lower += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            ++at;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(line.data(), at, line.size(), c);
        if (c == 0x212A) {
            lower += 'k';
        } else if (c == 0x130) {
            lower += "i\x80";
        } else {
            lower += '\x80';
        }
    }
    for (std::string_view phrase : kPhrases) {
        if (lower.find(phrase) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string keptPartOfLine(std::string_view line) {
    // In an ASCII line a caseless match is a match in the lowercased line, and positions are
    // the same in bytes and in UTF-16: the earliest phrase is found without ICU.
    if (std::all_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lower = TextUnits::lowercased(line);
        std::size_t cut = std::string::npos;
        for (std::string_view phrase : kPhrases) {
            cut = std::min(cut, lower.find(phrase));
        }
        return cut == std::string::npos ? std::string() : TextUnits::trim(line.substr(0, cut));
    }
    icu::UnicodeString text = TextUnits::toUnicode(line);
    std::optional<int32_t> cut;
    phrasePattern().forEachMatch(text, [&](const IcuRegex::Match& match) {
        cut = match.start();
        return false;
    });
    if (!cut) {
        return {};
    }
    return TextUnits::trim(TextUnits::toUtf8(text.tempSubString(0, *cut)));
}

std::vector<std::size_t> linesThatMayContainPhrase(std::string_view text) {
    std::vector<std::size_t> lineStarts;
    const std::string folded = foldedAscii(text);
    for (std::string_view fragment : kFragments) {
        std::size_t at = 0;
        while (const void* hit = memmem(folded.data() + at, folded.size() - at, fragment.data(),
                                        fragment.size())) {
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - folded.data());
            std::size_t previousBreak = text.rfind('\n', at);
            lineStarts.push_back(previousBreak == std::string_view::npos ? 0 : previousBreak + 1);
            // The rest of this line is listed already.
            at = text.find('\n', at);
            if (at == std::string_view::npos) {
                break;
            }
        }
    }
    std::sort(lineStarts.begin(), lineStarts.end());
    lineStarts.erase(std::unique(lineStarts.begin(), lineStarts.end()), lineStarts.end());
    return lineStarts;
}

} // namespace BMInjectionPhrases
