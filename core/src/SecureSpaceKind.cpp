/*
 * Gives each secure space kind a stored raw name, an icon symbol, a subtitle and a data store
 * identifier, and converts kinds to and from JSON through that raw name. fromRawValue inverts
 * rawValue by searching all kinds, so raw names must stay distinct. Personal and Client Vault get
 * fixed identifiers that are the same on every call, while Burner gets a fresh random one each
 * time.
 */
#include "core/SecureSpaceKind.h"

#include "runtime/Uuid.h"

#include <stdexcept>

namespace SecureSpaceKinds {

// A value outside the three cases falls back to "Personal", so it serializes as a personal space.
std::string_view rawValue(SecureSpaceKind kind) {
    switch (kind) {
    case SecureSpaceKind::personal:
        return "Personal";
    case SecureSpaceKind::clientVault:
        return "Client Vault";
    case SecureSpaceKind::burner:
        return "Burner";
    }
    return "Personal";
}

// The match is exact and case-sensitive: "personal" yields nullopt.
std::optional<SecureSpaceKind> fromRawValue(std::string_view raw) {
    for (SecureSpaceKind kind : all) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view symbolName(SecureSpaceKind kind) {
    switch (kind) {
    case SecureSpaceKind::personal:
        return "safari";
    case SecureSpaceKind::clientVault:
        return "lock.shield.fill";
    case SecureSpaceKind::burner:
        return "flame.fill";
    }
    return "safari";
}

std::string_view subtitle(SecureSpaceKind kind) {
    switch (kind) {
    case SecureSpaceKind::personal:
        return "Fast everyday browsing · trackers blocked";
    case SecureSpaceKind::clientVault:
        return "Isolated encrypted session for client portals";
    case SecureSpaceKind::burner:
        return "RAM-only · zero disk trace · wipes instantly on close";
    }
    return "";
}

std::string dataStoreIdentifier(SecureSpaceKind kind) {
    switch (kind) {
    case SecureSpaceKind::personal:
        return "A1000000-1111-4444-8888-000000000001";
    case SecureSpaceKind::clientVault:
        return "B2000000-2222-4444-8888-000000000002";
    case SecureSpaceKind::burner:
        // Each call returns a new identifier, so a caller must keep the value if it needs the same
        // store again.
        return Uuid::randomString();
    }
    return "";
}

} // namespace SecureSpaceKinds

void to_json(Json& j, SecureSpaceKind kind) {
    j = std::string(SecureSpaceKinds::rawValue(kind));
}

// An unknown name throws invalid_argument quoting the text, rather than defaulting to a kind.
void from_json(const Json& j, SecureSpaceKind& kind) {
    std::optional<SecureSpaceKind> parsed = SecureSpaceKinds::fromRawValue(j.get<std::string>());
    if (!parsed) {
        throw std::invalid_argument("unknown space: " + j.get<std::string>());
    }
    kind = *parsed;
}
