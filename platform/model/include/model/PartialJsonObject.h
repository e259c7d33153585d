#pragma once

#include <optional>
#include <string>
#include <string_view>

// Turns the beginning of a JSON object, as a model streams it, into a complete JSON object of
// what has been written so far: a string still being written is closed where it stands, open
// lists and objects are closed, and a member whose key or value has not started yet is left
// out. nullopt when the text so far is not the start of a JSON object.
namespace PartialJsonObject {

std::optional<std::string> complete(std::string_view prefix);

} // namespace PartialJsonObject
