#pragma once

#include "runtime/BrindlemarDecodingError.h"
#include "runtime/Json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Enumerations whose cases carry a fixed text raw value, written to JSON as that text.
// An enumeration opts in by specialising BrindlemarRawValues with its type name and its cases in
// declaration order; it then gets rawValue(), fromRawValue<E>(), allCases<E>() and JSON coding.
template <typename E> struct BrindlemarRawValues; // no definition: opt-in only

template <typename E>
concept BrindlemarRawValueEnum = requires {
    BrindlemarRawValues<E>::typeName;
    BrindlemarRawValues<E>::cases;
};

template <BrindlemarRawValueEnum E> constexpr std::string_view rawValue(E value) {
    for (const auto& [candidate, raw] : BrindlemarRawValues<E>::cases) {
        if (candidate == value) {
            return raw;
        }
    }
    return {}; // unreachable for a declared case
}

// Exact, case-sensitive match of a raw value; nullopt for anything else.
template <BrindlemarRawValueEnum E> constexpr std::optional<E> fromRawValue(std::string_view raw) {
    for (const auto& [candidate, text] : BrindlemarRawValues<E>::cases) {
        if (text == raw) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <BrindlemarRawValueEnum E> constexpr auto allCases() {
    std::array<E, BrindlemarRawValues<E>::cases.size()> result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = BrindlemarRawValues<E>::cases[i].first;
    }
    return result;
}

template <BrindlemarRawValueEnum E> void to_json(Json& j, E value) {
    j = std::string(rawValue(value));
}

template <BrindlemarRawValueEnum E> void from_json(const Json& j, E& value) {
    const std::string raw = j.get<std::string>();
    std::optional<E> decoded = fromRawValue<E>(raw);
    if (!decoded) {
        throw BrindlemarDecodingError("Cannot initialize " +
                                      std::string(BrindlemarRawValues<E>::typeName) +
                                      " from invalid String value " + raw);
    }
    value = *decoded;
}
