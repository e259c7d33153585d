#pragma once

#include "runtime/BMDocumentDiffReport.h"

#include <string>
#include <string_view>
#include <vector>

// Compares two versions of a document: the change of the headline dollar amount, the sentences
// added and removed, a one-line summary and both texts as one excerpt for the model. Both
// texts pass through the source sanitiser first, so planted instructions never reach the report.
// Deterministic and pure; callable from any thread.
namespace BMDiffEngine {

// A is the baseline (older or first tab), B the revised version. Never fails: empty texts give
// no sentences, no dollar delta and the summary "0 added · 0 removed".
//
// Sentences are compared as a set of normalised keys, not aligned in sequence, so the work is
// linear in the length of the texts and a moved sentence is neither added nor removed.
BMDocumentDiffReport compareDocuments(std::string_view textA, std::string_view textB,
                                      std::string_view labelA, std::string_view labelB);

// Internal parts, exposed for tests.

// The largest dollar amount written in `text` ("$1,200.50", "$ 85"), or 0 when there is none.
double headlineAmount(std::string_view text);

// The sentences compared: the text split at line breaks and at every ". " (the separator is
// dropped), each piece trimmed, kept when longer than 11 characters; duplicates stay.
std::vector<std::string> comparisonUnits(std::string_view text);

// A sentence's identity for comparison: lowercased, cut at every character that is not a
// letter, mark or number, the non-empty pieces joined with single blanks. Case, punctuation
// and spacing therefore do not make two sentences different.
std::string unitKey(std::string_view unit);

} // namespace BMDiffEngine
