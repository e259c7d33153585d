#pragma once

#include <functional>
#include <string_view>

// Finds the matches of the product's dollar-amount pattern (BMOutputValidator::dollarPattern)
// in UTF-8 text without converting the whole text for the regular-expression engine.
//
// Every match begins at a "$" and holds no other "$", so each "$" is read on its own. Amounts
// written in ASCII, the common case, are read directly; where a character outside ASCII could
// take part (a digit of another script, a blank other than ASCII white space), the pattern
// itself decides on the few characters around that "$". Pure; callable from any thread.
namespace BMDollarAmounts {

// Calls `visit` with the text of every match, in order: exactly the matches, and the matched
// texts, that the pattern finds in the same text.
void forEachMatch(std::string_view utf8, const std::function<void(std::string_view)>& visit);

} // namespace BMDollarAmounts
