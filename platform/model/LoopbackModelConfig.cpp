/*
 * Builds the model client's configuration from environment variables and decides whether a URL
 * points at a loopback host. The base URL, the chat model and the embedding model each come from
 * their own variable. Unset or blank variables fall back to defaults. The loopback check parses
 * the URL with GLib and accepts only http or https with a loopback host.
 */
#include "model/LoopbackModelConfig.h"

#include "runtime/TextUnits.h"

#include <cstdlib>
#include <gio/gio.h>
#include <glib.h>

namespace {

// A variable that is unset, or that holds only whitespace, counts as absent. Any value that is
// kept is trimmed.
std::optional<std::string> environmentText(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string trimmed = TextUnits::trim(value);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::string withoutTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

} // namespace

LoopbackModelConfig LoopbackModelConfig::fromEnvironment() {
    LoopbackModelConfig config;
    if (std::optional<std::string> url = environmentText("BRINDLEMAR_MODEL_URL")) {
        // A configured URL replaces both defaults instead of being added to them.
        config.baseUrls = {withoutTrailingSlashes(*url)};
    } else {
        // The two defaults are probed in this order by resolve().
        config.baseUrls = {"http://127.0.0.1:11434/v1", "http://127.0.0.1:8080/v1"};
    }
    config.modelName = environmentText("BRINDLEMAR_MODEL");
    config.embeddingModelName = environmentText("BRINDLEMAR_EMBEDDING_MODEL");
    return config;
}

bool LoopbackAddress::isLoopbackUrl(std::string_view url) {
    std::string text(url);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) {
        return false;
    }
    bool loopback = false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if (scheme != nullptr && host != nullptr &&
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
        // Apart from "localhost", compared without regard to case, host names are never resolved.
        // The host must parse as an IP address literal, or the URL is rejected.
        if (g_ascii_strcasecmp(host, "localhost") == 0) {
            loopback = true;
        } else if (GInetAddress* address = g_inet_address_new_from_string(host)) {
            loopback = g_inet_address_get_is_loopback(address);
            g_object_unref(address);
        }
    }
    g_uri_unref(uri);
    return loopback;
}
