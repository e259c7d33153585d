#pragma once

#include "runtime/IcuRegex.h"

#include <cstdint>
#include <string>
#include <string_view>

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

} // namespace BMOutputValidator
