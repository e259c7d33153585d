#pragma once

#include "runtime/Json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The three browsing spaces, each with its own website data.
enum class SecureSpaceKind { personal, clientVault, burner };

namespace SecureSpaceKinds {

// All cases in list order: Personal, Client Vault, Burner.
inline constexpr std::array<SecureSpaceKind, 3> all{
    SecureSpaceKind::personal, SecureSpaceKind::clientVault, SecureSpaceKind::burner};

// "Personal", "Client Vault", "Burner": also the display name and the identifier.
std::string_view rawValue(SecureSpaceKind kind);
inline std::string_view id(SecureSpaceKind kind) {
    return rawValue(kind);
}

// Exactly the three raw values, case-sensitive; nullopt for anything else.
std::optional<SecureSpaceKind> fromRawValue(std::string_view raw);

// Symbol drawn next to the space (named as the interface's symbol set names it).
std::string_view symbolName(SecureSpaceKind kind);
std::string_view subtitle(SecureSpaceKind kind);

// Names the persistent website data store of the space. Personal and Client Vault have fixed
// identifiers so their data survives restarts; the Burner gets a fresh random one on every read
// and is never backed by a persistent store.
std::string dataStoreIdentifier(SecureSpaceKind kind);

} // namespace SecureSpaceKinds

void to_json(Json& j, SecureSpaceKind kind);
void from_json(const Json& j, SecureSpaceKind& kind);
