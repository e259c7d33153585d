#pragma once

#include "runtime/Json.h"

#include <array>
#include <optional>
#include <string_view>

// The five kinds of sensitive data the outbound privacy shield looks for, in the order their
// detectors run (which is also their priority when two matches overlap).
enum class SensitiveDataKind { ssn, taxEIN, apiSecretKey, paymentCard, cryptographicKey };

namespace SensitiveDataKinds {

// Declaration order: SSN, Tax EIN, API / Secret Key, Payment Card, Cryptographic Key.
inline constexpr std::array<SensitiveDataKind, 5> all{
    SensitiveDataKind::ssn, SensitiveDataKind::taxEIN, SensitiveDataKind::apiSecretKey,
    SensitiveDataKind::paymentCard, SensitiveDataKind::cryptographicKey};

// "SSN", "Tax EIN", "API / Secret Key", "Payment Card", "Cryptographic Key": also the label the
// user sees next to a finding.
std::string_view rawValue(SensitiveDataKind kind);

// Exactly the five raw values, case-sensitive; nullopt for anything else.
std::optional<SensitiveDataKind> fromRawValue(std::string_view raw);

// The short label used only inside placeholder tokens: "SSN", "EIN", "API-KEY", "CARD",
// "PRIVATE-KEY".
std::string_view tokenLabel(SensitiveDataKind kind);

} // namespace SensitiveDataKinds

// Encoded as the raw value; decoding an unknown string throws.
void to_json(Json& j, SensitiveDataKind kind);
void from_json(const Json& j, SensitiveDataKind& kind);
