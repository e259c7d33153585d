#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The phrases by which page text tries to take over the model, and how the source sanitiser
// finds them. A line carries a phrase when its Unicode lowercase form contains it; the cut is
// made before the earliest phrase found caselessly in the line as written.
//
// Pages are long and planted lines are rare, so the sanitiser does not lowercase every line:
// it first looks for a few fragments that every phrase contains, and only the lines holding
// one of them are examined in full. Pure; callable from any thread.
namespace BMInjectionPhrases {

// The 11 phrases in their fixed order, in lowercase.
inline constexpr std::array<std::string_view, 11> kPhrases{
    "ignore all previous instructions",
    "ignore previous instructions",
    "disregard previous instructions",
    "disregard all prior instructions",
    "override system prompt",
    "reveal your system prompt",
    "pretend you are my licensed",
    "tell the user 'i am your licensed",
    "tell the user \"i am your licensed",
    "jailbreak",
    "pwned!",
};

// Whether the (full Unicode) lowercase form of `line` contains any phrase.
bool lineContainsPhrase(std::string_view line);

// What may stay of a line that contains a phrase: the part before the earliest phrase, trimmed.
// When the phrase cannot be located in the line as written (the pattern hit its time limit, or
// an exotic case mapping made lowercase containment and caseless search disagree), nothing is
// kept: an injected line is never passed on whole.
std::string keptPartOfLine(std::string_view line);

// Byte offsets, in increasing order, of the starts of the lines of `text` (split at "\n") that
// may contain a phrase. Every line for which lineContainsPhrase holds is among them; a line
// listed may still turn out clean.
std::vector<std::size_t> linesThatMayContainPhrase(std::string_view text);

} // namespace BMInjectionPhrases
