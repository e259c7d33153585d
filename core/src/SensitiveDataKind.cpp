/*
 * Maps each sensitive data kind to a display string and a short token label, and maps a display
 * string back to its kind; the display string is also the JSON form. Parsing searches the kinds in
 * `all` in order, so the first kind whose display string matches wins.
 */
#include "core/SensitiveDataKind.h"

#include <stdexcept>
#include <string>

namespace SensitiveDataKinds {

std::string_view rawValue(SensitiveDataKind kind) {
    switch (kind) {
    case SensitiveDataKind::ssn:
        return "SSN";
    case SensitiveDataKind::taxEIN:
        return "Tax EIN";
    case SensitiveDataKind::apiSecretKey:
        return "API / Secret Key";
    case SensitiveDataKind::paymentCard:
        return "Payment Card";
    case SensitiveDataKind::cryptographicKey:
        return "Cryptographic Key";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // it falls back to the SSN string.
    return "SSN";
}

std::optional<SensitiveDataKind> fromRawValue(std::string_view raw) {
    for (SensitiveDataKind kind : all) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view tokenLabel(SensitiveDataKind kind) {
    switch (kind) {
    case SensitiveDataKind::ssn:
        return "SSN";
    case SensitiveDataKind::taxEIN:
        return "EIN";
    case SensitiveDataKind::apiSecretKey:
        return "API-KEY";
    case SensitiveDataKind::paymentCard:
        return "CARD";
    case SensitiveDataKind::cryptographicKey:
        return "PRIVATE-KEY";
    }
    return "SSN";
}

} // namespace SensitiveDataKinds

void to_json(Json& j, SensitiveDataKind kind) {
    j = std::string(SensitiveDataKinds::rawValue(kind));
}

void from_json(const Json& j, SensitiveDataKind& kind) {
    std::optional<SensitiveDataKind> parsed =
        SensitiveDataKinds::fromRawValue(j.get<std::string>());
    if (!parsed) {
        // A string that matches no kind's display string throws rather than falling back to a
        // default. For example, "EIN" is a token label, not a raw value, so it throws here.
        throw std::invalid_argument("unknown sensitive data kind: " + j.get<std::string>());
    }
    kind = *parsed;
}
