#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// JSON as the product writes it: keys in the order the fields are declared, optional fields
// omitted when absent, dates as ISO 8601 UTC text with milliseconds, enumerations as their raw
// text. Decoding uses at() so that a missing key or a wrong type throws the decoder's error.
using Json = nlohmann::ordered_json;

// Moments are kept to the millisecond so that they survive a round trip through JSON exactly.
using BMTime = std::chrono::sys_time<std::chrono::milliseconds>;

namespace JsonDates {

BMTime now();

// "2026-12-12T13:29:50.123Z"
std::string isoString(BMTime moment);

// Accepts what isoString writes, with or without the fraction; nullopt for anything else.
std::optional<BMTime> parseIso(std::string_view text);

} // namespace JsonDates

// nlohmann adapters so BMTime fields encode as ISO 8601 text.
namespace nlohmann {
template <> struct adl_serializer<BMTime> {
    static void to_json(ordered_json& j, const BMTime& moment) { j = JsonDates::isoString(moment); }
    static void to_json(json& j, const BMTime& moment) { j = JsonDates::isoString(moment); }
    template <typename BasicJson> static void from_json(const BasicJson& j, BMTime& moment) {
        std::optional<BMTime> parsed = JsonDates::parseIso(j.template get<std::string>());
        if (!parsed) {
            throw std::invalid_argument("invalid ISO 8601 date: " + j.template get<std::string>());
        }
        moment = *parsed;
    }
};
} // namespace nlohmann

// A JSON string literal for `text` (quotes included), safe to splice into a script: every
// value that a script is assembled from goes through here.
std::string jsonStringLiteral(std::string_view text);
