#pragma once

#include "runtime/Json.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A stored or received runtime value that is well-formed JSON but does not describe a valid
// value ("data corrupted"): an unknown enumeration raw value, a number of the wrong kind, or a
// value that breaks its type's invariant. The message says which, e.g.
// "Invalid context budget: budgetExceedsContextWindow". A missing key or a value of the wrong
// JSON type is reported by the JSON library's own exception instead.
class BrindlemarDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict field readers shared by the runtime's decoders: a whole number must be written as one
// (3.0 or 3.5 is not an integer), as the stored files were written by the encoder.
namespace BrindlemarDecoding {

inline int64_t integer(const Json& object, std::string_view key) {
    const Json& value = object.at(std::string(key));
    if (!value.is_number_integer()) {
        throw BrindlemarDecodingError("Expected a whole number for \"" + std::string(key) + "\"");
    }
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) {
        throw BrindlemarDecodingError("Number out of range for \"" + std::string(key) + "\"");
    }
    return value.get<int64_t>();
}

inline uint64_t unsignedInteger(const Json& object, std::string_view key) {
    const Json& value = object.at(std::string(key));
    // A value set in code as a signed number is unsigned-valued too when it is not negative.
    if (!value.is_number_integer() || (!value.is_number_unsigned() && value.get<int64_t>() < 0)) {
        throw BrindlemarDecodingError("Expected a non-negative whole number for \"" +
                                      std::string(key) + "\"");
    }
    return value.get<uint64_t>();
}

inline std::string text(const Json& object, std::string_view key) {
    return object.at(std::string(key)).get<std::string>();
}

} // namespace BrindlemarDecoding
