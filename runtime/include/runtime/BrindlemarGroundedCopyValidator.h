#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Checks short multi-field copy written by the model (widget titles, card lines) against the
// block of source facts it was written from. The copy must not add numbers, must not bring up a
// consequential term (a word such as "penalty" or "termination" whose mere appearance makes a
// claim) that the facts do not use, must repeat any statement that carries such a term exactly
// as the facts state it, and every field must share a content word with the facts.
//
// Pure; never fails: the result is the reason for refusal, or nothing when the copy is fine.
struct BrindlemarGroundedCopyValidator {
    // Lowercase words whose appearance in output must be backed by the source facts.
    std::set<std::string> consequentialTerms;

    // Nothing when the copy is acceptable; otherwise the first failed check's message, one of:
    //   "Structured output did not match the expected field count."
    //   "Structured output contained an empty or oversized field."
    //   "Structured output introduced a number that was not in the source facts."
    //   "Structured output introduced an unsupported consequential claim."
    //   "Structured output rewrote a consequential statement without preserving its source
    //    context."
    //   "A structured output field was not grounded in the supplied facts."
    // `maxLengths` holds one limit in characters per field, in the same order.
    std::optional<std::string> validate(const std::vector<std::string>& fields,
                                        std::string_view sourceFacts,
                                        const std::vector<int>& maxLengths) const;

    bool operator==(const BrindlemarGroundedCopyValidator&) const = default;
};
