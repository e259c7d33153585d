/*
 * Checks model-written copy fields against the source facts they came from. It returns the first
 * problem found as a message, or nothing when the copy passes. validate runs its checks in a fixed
 * order: field count and lengths, then numbers, consequential terms, consequential statements, and
 * finally per-field word overlap. The helpers reduce text to sets of lowercased letter runs,
 * number strings and normalised statements. Comparisons therefore ignore case, punctuation and
 * spacing, but not spelling or number formatting.
 */
#include "runtime/BrindlemarGroundedCopyValidator.h"

#include "runtime/IcuRegex.h"
#include "runtime/TextUnits.h"

#include <array>
#include <unicode/uchar.h>

namespace {

// The retrieval stop words: frequent words that ground nothing.
constexpr std::array<std::string_view, 12> kStopWords{
    "about", "after", "before", "from", "have", "into",
    "that",  "their", "these",  "this", "with", "workflow",
};

const IcuRegex& numberPattern() {
    // Matches digit runs with an optional fraction, or a bare fraction such as .5; a thousands
    // separator splits a number, so 1,000 yields 1 and 000.
    static const IcuRegex pattern(R"(\p{Nd}+(?:\.\p{Nd}+)?|\.\p{Nd}+)");
    return pattern;
}

bool isMark(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// Maximal runs of code points accepted by `inRun`; a combining mark continues the run it follows,
// so a letter written with a separate accent stays one word.
template <typename Accept>
std::vector<std::string> runs(const icu::UnicodeString& text, Accept inRun) {
    std::vector<std::string> result;
    icu::UnicodeString current;
    auto flush = [&] {
        if (!current.isEmpty()) {
            result.push_back(TextUnits::toUtf8(current));
            current.remove();
        }
    };
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        // A mark joins only a run already started; a mark at the start, or after a rejected code
        // point, is dropped like any rejected code point.
        if (inRun(c) || (!current.isEmpty() && isMark(c))) {
            current.append(c);
        } else {
            flush();
        }
    }
    flush();
    return result;
}

// Words: maximal runs of letters of the lowercased text.
std::set<std::string> words(std::string_view text) {
    std::vector<std::string> found = runs(TextUnits::toUnicode(TextUnits::lowercased(text)),
                                          [](UChar32 c) { return u_isalpha(c); });
    return {found.begin(), found.end()};
}

// Stop words are removed so that a field sharing only such a word with the source does not count
// as grounded.
std::set<std::string> contentWords(std::string_view text) {
    std::set<std::string> result = words(text);
    for (std::string_view stop : kStopWords) {
        result.erase(std::string(stop));
    }
    return result;
}

std::set<std::string> numberTokens(std::string_view text) {
    std::set<std::string> tokens;
    icu::UnicodeString input = TextUnits::toUnicode(text);
    numberPattern().forEachMatch(input, [&](const IcuRegex::Match& match) {
        tokens.insert(TextUnits::toUtf8(match.group()));
        return true;
    });
    return tokens;
}

struct Statement {
    std::string text;            // its letter-and-digit runs, lowercased, joined with blanks
    std::set<std::string> words; // its letter runs
};

// Statements: the pieces between ". ! ? | newline", each reduced to its runs of letters and
// digits; pieces with none are dropped.
std::vector<Statement> statements(std::string_view text) {
    std::vector<Statement> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        // A decimal point also ends a piece, so 2.5 inside a sentence is split across two
        // statements.
        std::size_t end = text.find_first_of(".!?\n|", start);
        std::string_view piece = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string lower = TextUnits::lowercased(piece);
        std::vector<std::string> tokens =
            runs(TextUnits::toUnicode(lower), [](UChar32 c) { return u_isalnum(c); });
        if (!tokens.empty()) {
            Statement statement;
            for (const std::string& token : tokens) {
                // Normalising makes "Refunds are NOT available!" and "refunds, are not
                // available." both "refunds are not available", so they compare equal.
                statement.text += statement.text.empty() ? token : " " + token;
            }
            statement.words = words(lower);
            result.push_back(std::move(statement));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return result;
}

bool intersects(const std::set<std::string>& a, const std::set<std::string>& b) {
    for (const std::string& word : a) {
        if (b.count(word) != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string>
BrindlemarGroundedCopyValidator::validate(const std::vector<std::string>& fields,
                                          std::string_view sourceFacts,
                                          const std::vector<int>& maxLengths) const {
    if (fields.size() != maxLengths.size()) {
        return "Structured output did not match the expected field count.";
    }
    std::vector<std::string> trimmed;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string field = TextUnits::trim(fields[i]);
        // Lengths are counted in grapheme clusters of the trimmed field; a negative maximum
        // rejects the field.
        if (field.empty() || maxLengths[i] < 0 ||
            TextUnits::characterCount(field) > static_cast<std::size_t>(maxLengths[i])) {
            return "Structured output contained an empty or oversized field.";
        }
        trimmed.push_back(std::move(field));
    }
    std::string copy;
    for (const std::string& field : trimmed) {
        // Fields are joined with single spaces so the checks below see the whole copy at once.
        copy += copy.empty() ? field : " " + field;
    }

    std::set<std::string> sourceNumbers = numberTokens(sourceFacts);
    // Numbers compare as strings: a source 3 and a copy 3.0 differ, so the copy fails.
    for (const std::string& number : numberTokens(copy)) {
        if (sourceNumbers.count(number) == 0) {
            return "Structured output introduced a number that was not in the source facts.";
        }
    }

    std::set<std::string> terms;
    // Terms are lowercased to match the lowercased word sets, and each is compared against single
    // letter runs.
    for (const std::string& term : consequentialTerms) {
        terms.insert(TextUnits::lowercased(term));
    }
    std::set<std::string> copyWords = words(copy);
    std::set<std::string> sourceWords = words(sourceFacts);
    for (const std::string& term : terms) {
        if (copyWords.count(term) != 0 && sourceWords.count(term) == 0) {
            return "Structured output introduced an unsupported consequential claim.";
        }
    }

    std::vector<Statement> sourceStatements = statements(sourceFacts);
    // Any copy statement containing a consequential term must appear whole, after normalising,
    // among the source statements; a paraphrase fails even when every word occurs in the source.
    for (const Statement& statement : statements(copy)) {
        if (!intersects(statement.words, terms)) {
            continue;
        }
        bool stated = false;
        for (const Statement& source : sourceStatements) {
            stated = stated || source.text == statement.text;
        }
        if (!stated) {
            return "Structured output rewrote a consequential statement without preserving its "
                   "source context.";
        }
    }

    std::set<std::string> sourceContent = contentWords(sourceFacts);
    for (const std::string& field : trimmed) {
        std::set<std::string> fieldContent = contentWords(field);
        // Each field needs at least one non-stop word found in the source; a field made only of
        // numbers or stop words fails.
        if (fieldContent.empty() || !intersects(fieldContent, sourceContent)) {
            return "A structured output field was not grounded in the supplied facts.";
        }
    }
    return std::nullopt;
}
