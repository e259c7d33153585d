#pragma once

#include "core/OutboundScanReport.h"
#include "core/SensitiveDataKind.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Finds sensitive data in text that is about to leave the machine through a web page (a paste
// into a page's field) and builds a redacted copy. Pure: reads only its argument, keeps nothing
// between calls, safe to call from any thread.
//
// The detectors run in a fixed order that is also their priority: private key blocks, secret
// API keys, social security numbers, labelled employer identification numbers, payment cards.
// A match that overlaps one accepted earlier (from any detector) is dropped, whatever its length.
namespace OutboundPrivacyShield {

// Never fails. The empty text, or a text without findings, gives a report whose redactedText
// equals the input, with no findings and an empty map. Every scan reads the whole text (the
// detectors are linear, so there is no time limit that could leave part of it unread).
OutboundScanReport scan(std::string_view text);

// Internal parts, exposed for tests and tools.

// One accepted detector match before numbering: byte range of the input and the text under it.
struct CandidateMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    SensitiveDataKind kind = SensitiveDataKind::ssn;
    std::string matchedText;

    bool operator==(const CandidateMatch&) const = default;
};

// The accepted matches of all detectors, in detector order (not yet sorted by position).
std::vector<CandidateMatch> collectCandidates(std::string_view text);

// The display form of a matched text, which never shows the whole secret:
// SSN "***-**-" + last four characters; EIN "**-***" + last four characters; API key first
// eight characters + "…" + last four; card "•••• " + last four digits; private key block the
// fixed "PEM Private Key Block".
std::string maskedPreview(std::string_view matchedText, SensitiveDataKind kind);

// Card-number check on a candidate: 13 to 19 numeric characters (blanks, dashes and anything
// else not numeric are ignored), each with a decimal digit value, not all zero, passing the
// Luhn checksum.
bool isValidCardNumber(std::string_view candidate);

} // namespace OutboundPrivacyShield
