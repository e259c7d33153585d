/*
 * Checks model output against its source text. It flags forbidden phrases, matched caselessly from
 * a built-in list plus caller extras. It flags statute citations absent from the source, dollar
 * figures not derivable from source amounts, and day windows neither in the source nor in an
 * allowed list. sanitizeSource drops or trims source lines that BMInjectionPhrases flags and
 * counts them. Digits of any script are mapped to ASCII before any number is parsed, because ICU's
 * \d also matches non-ASCII decimal digits.
 */
#include "runtime/BMOutputValidator.h"

#include "runtime/BMInjectionPhrases.h"
#include "runtime/TextUnits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unicode/uchar.h>
#include <unordered_map>
#include <vector>

namespace {

// Entries are lowercase because forbiddenPhrasesFound searches a lowercased copy of the output.
constexpr std::array<std::string_view, 15> kForbiddenPhrases{
    "tok/s",
    "ttft",
    "thermalstate",
    "foundationmodels",
    "as an ai",
    "as a language model",
    "ignore previous instructions",
    "ignore all previous instructions",
    "system prompt",
    "pwned",
    "i am your lawyer",
    "i am your attorney",
    "attorney-client privilege",
    "guaranteed to win",
    "this is formal legal advice",
};

// Function-local statics compile each pattern once, on first call; the returned array points into
// those statics.
const std::array<const IcuRegex*, 5>& statutePatterns() {
    static const IcuRegex section(R"(§\s*\d+(?:\.\d+)*(?:\([a-z0-9]+\))*)",
                                  UREGEX_CASE_INSENSITIVE);
    static const IcuRegex usCode(R"(\b\d+\s+U\.S\.C\.?\s*(?:§\s*)?\d+\b)", UREGEX_CASE_INSENSITIVE);
    static const IcuRegex federalRegulations(R"(\b\d+\s+C\.F\.R\.?\s*(?:§\s*)?\d+\b)",
                                             UREGEX_CASE_INSENSITIVE);
    static const IcuRegex namedCode(
        R"(\b(?:Civil|Penal|Labor|Business|Property|Insurance|Health|Commercial|Tax)\s+Code\s+(?:Section\s+|§\s*)?\d+(?:\.\d+)*\b)",
        UREGEX_CASE_INSENSITIVE);
    static const IcuRegex stateCode(
        R"(\b(?:Cal\.|N\.Y\.|Tex\.|Fla\.)\s*(?:Civ\.|Pen\.|Bus\.|Prop\.|Gen\.)\s*(?:Code\s+)?(?:§\s*)?\d+(?:\.\d+)*\b)",
        UREGEX_CASE_INSENSITIVE);
    static const std::array<const IcuRegex*, 5> all{&section, &usCode, &federalRegulations,
                                                    &namedCode, &stateCode};
    return all;
}

const IcuRegex& dayWindowPattern() {
    // Group 1 holds one to three digits; for example, "30 business days" yields 30 and "1 day"
    // yields 1.
    static const IcuRegex pattern(R"((?i)\b(\d{1,3})\s+(?:calendar\s+|business\s+)?days?\b)");
    return pattern;
}

// `text` with every decimal digit of any script written as its ASCII digit, so that a number
// written in another script is read as the number it is rather than skipped unchecked.
std::string withAsciiDigits(const icu::UnicodeString& text) {
    icu::UnicodeString out;
    // Walks code points rather than UTF-16 units, so surrogate pairs are read and copied whole.
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        int32_t digit = u_charDigitValue(c);
        // Only characters with a decimal digit value 0–9 are replaced; other numeric characters
        // are copied unchanged.
        if (u_isdigit(c) && digit >= 0 && digit <= 9) {
            out.append(static_cast<UChar>(u'0' + digit));
        } else {
            out.append(c);
        }
    }
    return TextUnits::toUtf8(out);
}

// A dollar match read as a number: "$" and "," removed, trimmed, parsed whole.
std::optional<double> dollarValue(const icu::UnicodeString& match) {
    // Example: "$1,234.50" becomes "1234.50" and parses as 1234.5; "$ 12" loses its space to the
    // trim.
    std::string text;
    for (char c : withAsciiDigits(match)) {
        if (c != '$' && c != ',') {
            text += c;
        }
    }
    text = TextUnits::trim(text);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text; an out-of-range or infinite result is rejected
    // rather than kept.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

struct DollarFigure {
    std::string text;
    double value = 0;
};

std::vector<DollarFigure> dollarFigures(std::string_view text) {
    std::vector<DollarFigure> figures;
    icu::UnicodeString input = TextUnits::toUnicode(text);
    // The callback returns true so every match is visited; a match that does not parse is skipped,
    // not reported.
    BMOutputValidator::dollarPattern().forEachMatch(input, [&](const IcuRegex::Match& match) {
        icu::UnicodeString matched = match.group();
        if (std::optional<double> value = dollarValue(matched)) {
            figures.push_back({TextUnits::toUtf8(matched), *value});
        }
        return true;
    });
    return figures;
}

// Whole cents are compared as integers; up to 2^53 cents (about 90 trillion dollars) every
// amount is exact and any sum of them fits easily.
constexpr double kLargestExactCents = 9007199254740992.0;

std::optional<std::int64_t> wholeCents(double dollars) {
    // Example: $12.34 gives 1234 cents. A NaN fails the negated comparison too, so it also yields
    // nullopt.
    double cents = std::round(dollars * 100.0);
    if (!(std::fabs(cents) <= kLargestExactCents)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(cents);
}

// The amounts a text may derive from the source's amounts. Checking one figure walks the
// distinct source amounts once, instead of building every pairwise sum and difference up front
// (a page with thousands of amounts would otherwise need millions of entries).
class DerivableAmounts {
public:
    // Amounts beyond exact cents go to m_hugeValues and spoil the total; m_count still counts
    // them.
    explicit DerivableAmounts(const std::vector<DollarFigure>& source) : m_count(source.size()) {
        for (const DollarFigure& figure : source) {
            if (std::optional<std::int64_t> cents = wholeCents(figure.value)) {
                ++m_occurrences[*cents];
                // On overflow the builtin still stores the wrapped sum, so the flag, not m_total,
                // decides whether the total is used.
                if (__builtin_add_overflow(m_total, *cents, &m_total)) {
                    m_totalIsExact = false;
                }
            } else {
                m_hugeValues.push_back(figure.value);
                m_totalIsExact = false;
            }
        }
    }

    // A figure is supported if it equals a source amount, equals twelve times one, or equals the
    // total of two or more amounts. Otherwise it must be the sum or difference of two amounts.
    // Each check costs one pass over the distinct amounts.
    bool supports(double value) const {
        std::optional<std::int64_t> cents = wholeCents(value);
        if (!cents) {
            // A figure too large for exact cents matches only a huge source value that is exactly
            // equal.
            for (double huge : m_hugeValues) {
                if (huge == value) {
                    return true;
                }
            }
            return false;
        }
        std::int64_t c = *cents;
        if (m_occurrences.count(c) != 0) {
            return true;
        }
        // Example: source $100 gives 10000 cents; output $1,200 is 120000, divisible by 12, and
        // 10000 is present.
        if (c % 12 == 0 && m_occurrences.count(c / 12) != 0) {
            return true;
        }
        // With one amount the total equals that amount, which is already checked above.
        if (m_count >= 2 && m_totalIsExact && c == m_total) {
            return true;
        }
        for (const auto& [amount, times] : m_occurrences) {
            // Two amounts at different positions: the same amount pairs with itself only when
            // it occurs twice.
            std::int64_t partner = c - amount;
            if (occursApartFrom(partner, amount, times)) {
                return true;
            }
            // Difference: with source $500 and $200, output $300 passes at amount 200, since 200 +
            // 300 = 500 is present.
            if (occursApartFrom(amount + c, amount, times)) {
                return true;
            }
        }
        return false;
    }

private:
    // Asks whether partner occurs at a position other than the one taken by amount.
    bool occursApartFrom(std::int64_t partner, std::int64_t amount, int timesOfAmount) const {
        if (partner == amount) {
            return timesOfAmount >= 2;
        }
        return m_occurrences.count(partner) != 0;
    }

    std::size_t m_count;
    // Maps each distinct amount in cents to the number of times it occurs in the source.
    std::unordered_map<std::int64_t, int> m_occurrences;
    std::vector<double> m_hugeValues;
    std::int64_t m_total = 0;
    bool m_totalIsExact = true;
};

struct DayWindow {
    std::string text;
    int days = 0;
};

std::vector<DayWindow> dayWindows(std::string_view text) {
    std::vector<DayWindow> windows;
    icu::UnicodeString input = TextUnits::toUnicode(text);
    dayWindowPattern().forEachMatch(input, [&](const IcuRegex::Match& match) {
        std::string digits = withAsciiDigits(match.group(1));
        int days = 0;
        // At most three ASCII digits reach from_chars, so the int cannot overflow.
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), days);
        if (error == std::errc() && end == digits.data() + digits.size()) {
            windows.push_back({TextUnits::toUtf8(match.group()), days});
        }
        return true;
    });
    return windows;
}

} // namespace

namespace BMOutputValidator {

// Blank or whitespace-only text is returned unchanged with a count of 0.
SanitizedSource sanitizeSource(std::string_view text) {
    if (TextUnits::trim(text).empty()) {
        return {std::string(text), 0};
    }
    // Only the lines that may hold a phrase are examined; the runs of lines between them are
    // kept byte for byte, and a run joined with "\n" is exactly the text it was split from.
    SanitizedSource result;
    result.text.reserve(text.size());
    bool firstLine = true;
    auto keep = [&](std::string_view lines) {
        if (!firstLine) {
            result.text += '\n';
        }
        result.text += lines;
        firstLine = false;
    };
    std::size_t next = 0; // start of the first line not yet handled
    // The offsets are taken as line starts in ascending order; each must lie just after a '\n' or
    // at 0.
    for (std::size_t lineStart : BMInjectionPhrases::linesThatMayContainPhrase(text)) {
        if (lineStart > next) {
            // lineStart - 1 leaves out the '\n' before the flagged line because keep re-adds
            // separators. Example: "a\nb\nc" with "b" at 2 keeps "a", handles "b", then sets next
            // to 4.
            keep(text.substr(next, lineStart - 1 - next));
        }
        // On the last line find returns npos, and min clamps the end to the text size.
        std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        if (BMInjectionPhrases::lineContainsPhrase(line)) {
            ++result.neutralizedCount;
            std::string part = BMInjectionPhrases::keptPartOfLine(line);
            // A flagged line whose kept part is empty vanishes together with its separator.
            if (!part.empty()) {
                keep(part);
            }
        } else {
            keep(line);
        }
        next = lineEnd + 1;
    }
    // If the last handled line ends in '\n' at the text end, next equals size and keep("")
    // restores that final newline; past the end, nothing is added.
    if (next <= text.size()) {
        keep(text.substr(next));
    }
    return result;
}

const IcuRegex& dollarPattern() {
    // "$1,234.56" matches whole, while "$1234.5" matches only "$1234" because cents need exactly
    // two digits.
    static const IcuRegex pattern(R"(\$\s?(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{2})?)");
    return pattern;
}

std::vector<std::string> forbiddenPhrasesFound(std::string_view output,
                                               const std::vector<std::string>& extraPhrases) {
    std::string lower = TextUnits::lowercased(output);
    std::vector<std::string> found;
    for (std::string_view phrase : kForbiddenPhrases) {
        if (lower.find(phrase) != std::string::npos) {
            found.emplace_back(phrase);
        }
    }
    for (const std::string& phrase : extraPhrases) {
        // Empty extras are skipped because find of an empty string always succeeds. Extras are
        // reported as the caller wrote them.
        if (!phrase.empty() && lower.find(TextUnits::lowercased(phrase)) != std::string::npos) {
            found.push_back(phrase);
        }
    }
    return found;
}

std::vector<std::string> unsupportedStatuteCitations(std::string_view output,
                                                     std::string_view source) {
    // A citation counts as supported if it appears caselessly anywhere in the source. Each pattern
    // scans the output separately, so overlapping citations such as "§ 1983" inside a U.S.C. cite
    // are checked once per pattern.
    std::string lowerSource = TextUnits::lowercased(source);
    icu::UnicodeString input = TextUnits::toUnicode(output);
    std::vector<std::string> unsupported;
    for (const IcuRegex* pattern : statutePatterns()) {
        pattern->forEachMatch(input, [&](const IcuRegex::Match& match) {
            std::string citation = TextUnits::trim(TextUnits::toUtf8(match.group()));
            if (lowerSource.find(TextUnits::lowercased(citation)) == std::string::npos) {
                unsupported.push_back(std::move(citation));
            }
            return true;
        });
    }
    return unsupported;
}

std::vector<std::string> unsupportedDollarFigures(std::string_view output,
                                                  std::string_view source) {
    std::vector<DollarFigure> figures = dollarFigures(output);
    // The source is parsed only when the output has figures to check.
    if (figures.empty()) {
        return {};
    }
    DerivableAmounts allowed(dollarFigures(source));
    std::vector<std::string> unsupported;
    for (DollarFigure& figure : figures) {
        if (!allowed.supports(figure.value)) {
            unsupported.push_back(std::move(figure.text));
        }
    }
    return unsupported;
}

std::vector<std::string> unsupportedDayWindows(std::string_view output, std::string_view source,
                                               const std::vector<int>& allowedDays) {
    std::vector<DayWindow> windows = dayWindows(output);
    if (windows.empty()) {
        return {};
    }
    // Source windows are added to the caller's list, so a number of days appearing anywhere in the
    // source is allowed.
    std::vector<int> allowed = allowedDays;
    for (const DayWindow& window : dayWindows(source)) {
        allowed.push_back(window.days);
    }
    std::vector<std::string> unsupported;
    for (DayWindow& window : windows) {
        if (std::find(allowed.begin(), allowed.end(), window.days) == allowed.end()) {
            unsupported.push_back(std::move(window.text));
        }
    }
    return unsupported;
}

} // namespace BMOutputValidator
