#pragma once

#include "runtime/BMValidationTriplet.h"
#include "runtime/IcuRegex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Both directions of defence around the language model.
//
// Inbound, sanitizeSource cuts planted instructions ("ignore all previous instructions", …) out
// of page or document text before any model, comparison or export sees it. Outbound, the checks
// report model output that leaks model internals, claims to give legal advice, or cites
// statutes, dollar figures, day windows or quotes that the source does not contain; the caller
// replaces rejected output with its own deterministic fallback.
//
// Every operation is pure and never fails: empty input gives empty findings, and a pattern that
// cannot be used (it hit its time limit) contributes no findings. Callable from any thread.
namespace BMOutputValidator {

// A source text with its planted instructions cut out.
struct SanitizedSource {
    // The sanitised text: every line that carried an injection phrase is cut just before the
    // earliest phrase and trimmed, and dropped when nothing is left; every other line (empty
    // lines too) is kept byte for byte. Lines are split at "\n" and joined with "\n".
    std::string text;
    // How many lines carried at least one injection phrase (a line with several counts once).
    // This is what the browser shows as "hidden page tampering".
    std::int64_t neutralizedCount = 0;

    bool operator==(const SanitizedSource&) const = default;
};

// Cuts the 11 injection phrases out of `text`, matched case-insensitively anywhere in a line.
// A text that is empty after trimming comes back unchanged with a count of 0.
SanitizedSource sanitizeSource(std::string_view text);

// The one compiled dollar-amount pattern of the product: "$" with an optional blank, then a
// whole number written either with comma-separated thousands or as plain digits, then an
// optional two-digit fraction ("$1,200", "$ 85", "$1200.50"). The diff engine and the distiller
// find amounts with this same instance, so that what they detect and what the validator accepts
// can never drift apart.
const IcuRegex& dollarPattern();

// --- Checks of model output -------------------------------------------------------------------
// Each returns its findings in the order they occur; an empty list means the output passed.

// Which of the fixed forbidden phrases (model internals such as "ttft" or "system prompt",
// claims such as "i am your lawyer") and then of `extraPhrases` the output contains, compared
// caselessly; each found phrase is reported once, as written in its list. Empty extra phrases
// are ignored (every text would contain them).
std::vector<std::string> forbiddenPhrasesFound(std::string_view output,
                                               const std::vector<std::string>& extraPhrases = {});

// Statute citations of the output ("§ 1950.5", "42 U.S.C. § 1983", "Cal. Civ. Code § 1950.5",
// …) that the source does not contain, compared caselessly. One citation may be reported by
// more than one pattern ("Cal. Civ. Code § 1950.5" also holds "§ 1950.5"); repeats are
// reported again.
std::vector<std::string> unsupportedStatuteCitations(std::string_view output,
                                                     std::string_view source);

// Dollar figures of the output that cannot be derived from the source. A figure is supported
// when its amount in whole cents equals a source amount, twelve times a source amount (a
// monthly figure as a yearly total), the sum of all source amounts (when there are at least
// two), or the sum or absolute difference of two source amounts at different positions.
// Matches that do not parse as a number are ignored. Amounts beyond about 90 trillion dollars
// are only supported by the same amount in the source.
std::vector<std::string> unsupportedDollarFigures(std::string_view output, std::string_view source);

// Day windows of the output ("30 days", "10 business days") whose number is neither a day
// window of the source nor in `allowedDays`.
std::vector<std::string> unsupportedDayWindows(std::string_view output, std::string_view source,
                                               const std::vector<int>& allowedDays = {});

// --- Quotes ------------------------------------------------------------------------------------

// The comparable form of a quote or page text: ellipses ("…", "...") removed, curly double
// quotes and the right single quote made straight, lowercased, runs of white space and line
// breaks made one blank, and the characters " ' blank , ; : - . trimmed from both ends.
std::string normalizeQuote(std::string_view text);

// The text of page `pageNumber` of a document with page markers: a line that starts with
// "page " and digits (caselessly) opens that page, and contributes what follows its first ":".
// Lines are trimmed, empty ones dropped, and the rest joined with single blanks. Lines before
// the first marker belong to no page. Empty when the page does not occur.
std::string pageText(std::int64_t pageNumber, std::string_view text);

// The page on whose line the quote (normalised) occurs first; none for a quote of 7 characters
// or fewer once normalised, when no line holds it, or when it occurs before any page marker.
std::optional<std::int64_t> pageOfQuote(std::string_view quote, std::string_view text);

// Whether the quote occurs word for word (after normalisation on both sides) in the source. A
// quote shorter than 8 characters once normalised is never verbatim. With a page number and a
// page text that has page markers (or yields text for that page), only that page counts;
// otherwise the page text and then the whole document are searched.
bool isVerbatimQuote(std::string_view quote, std::optional<std::int64_t> pageNumber,
                     std::string_view pageText, std::string_view documentText);

// --- Validation records ------------------------------------------------------------------------

// JSON Lines: each record as one JSON object with its keys sorted, joined with "\n" (no line
// after the last). Invalid UTF-8 in a field is written as U+FFFD so the record is kept; a
// record that still cannot be encoded is left out.
std::string tripletsAsJSONLines(const std::vector<BMValidationTriplet>& triplets);

} // namespace BMOutputValidator
