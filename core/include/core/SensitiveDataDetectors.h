#pragma once

#include "core/SensitiveDataKind.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The five detectors of the outbound privacy shield.
//
// Each detector is defined by one regular expression (ICU syntax, returned by `pattern`) run over
// the whole text: leftmost match first, the next search starting where the previous match ended.
// `matches` returns exactly those matches, but computes them with a hand-written scanner instead
// of the regex engine. A paste is scanned between the user's keystroke and the page, and the
// patterns as written can be driven into quadratic backtracking by hostile text (a long digit
// run with blanks, a key prefix repeated many times, a private key header without its end line).
// The scanners read every byte a bounded number of times, so the scan is linear in the text and
// needs no time limit, and therefore never stops part-way. The tests hold the scanners to the
// regex engine on generated text, including word boundaries next to combining marks, format
// characters and digits of other scripts.
//
// Text is UTF-8; ill-formed bytes are read as U+FFFD, as the conversion to UTF-16 would read
// them.
namespace SensitiveDataDetectors {

// A match as byte offsets [start, end) into the text. For `taxEIN` it is the number only
// (capture group 1); the label before it is not part of the range.
struct Match {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const Match&) const = default;
};

// The regular expression that defines the detector of `kind`.
std::string_view pattern(SensitiveDataKind kind);

// Every match of the detector of `kind`, in text order. For `paymentCard` these are all the
// pattern's matches; the card-number check is applied by the caller.
std::vector<Match> matches(SensitiveDataKind kind, std::string_view utf8);

} // namespace SensitiveDataDetectors
