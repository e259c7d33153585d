/*
 * Wraps GLib's URI parser in a value that keeps the exact text it was parsed from, plus the
 * split-out scheme, host, port, path, query and fragment. Parsing rejects empty text and certain
 * characters before GLib sees it, and asks GLib to leave components percent-encoded. Query items
 * are decoded on demand. withQueryItems rebuilds an address from the stored text and parses it
 * again, so every Url it returns has passed the same checks.
 */
#include "core/Url.h"

#include "runtime/TextUnits.h"

#include <glib.h>
#include <memory>

namespace {

// Lets a unique_ptr own strings that GLib allocates, releasing them with g_free.
struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

bool hasForbiddenCharacter(std::string_view text) {
    for (unsigned char c : text) {
        // Bytes up to 0x20 cover control characters and the space, so "a b" fails here. Bytes from
        // 0x80 upward pass, so non-ASCII text still reaches GLib.
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}') {
            return true;
        }
    }
    return false;
}

std::string decodeComponent(std::string_view text) {
    std::string plus(text);
    for (char& c : plus) {
        // Plus signs become blanks before unescaping, so "a+b%2B" decodes to "a b+": only a plus
        // written as "%2B" survives as a literal plus.
        if (c == '+') {
            c = ' ';
        }
    }
    GCharPtr decoded(g_uri_unescape_string(plus.c_str(), nullptr));
    // When GLib cannot unescape the text, as with a malformed escape such as "%zz", the
    // plus-converted text is returned still escaped.
    return decoded ? std::string(decoded.get()) : plus;
}

} // namespace

std::optional<Url> Url::parse(std::string_view text) {
    if (text.empty() || hasForbiddenCharacter(text)) {
        return std::nullopt;
    }
    std::string copy(text);
    GError* error = nullptr;
    GUri* uri = g_uri_parse(copy.c_str(), G_URI_FLAGS_ENCODED, &error);
    if (!uri) {
        // The error GLib filled in is freed, and the caller only sees nullopt.
        g_clear_error(&error);
        return std::nullopt;
    }
    Url url;
    url.m_text = std::move(copy);
    // Only the scheme is lower-cased; the host keeps whatever case GLib returns.
    url.m_scheme = TextUnits::lowercased(g_uri_get_scheme(uri));
    if (const char* host = g_uri_get_host(uri)) {
        url.m_host = host;
    }
    url.m_port = g_uri_get_port(uri);
    url.m_path = g_uri_get_path(uri);
    if (const char* query = g_uri_get_query(uri)) {
        url.m_query = query;
    }
    if (const char* fragment = g_uri_get_fragment(uri)) {
        url.m_fragment = fragment;
    }
    g_uri_unref(uri);
    return url;
}

std::vector<std::pair<std::string, std::optional<std::string>>> Url::queryItems() const {
    std::vector<std::pair<std::string, std::optional<std::string>>> items;
    if (!m_query) {
        return items;
    }
    std::string_view rest = *m_query;
    // A query of "a=1&b&c=" gives the items ("a","1"), ("b", none) and ("c",""). Only the first
    // "=" splits, so "x=1=2" has the value "1=2". An empty query yields one item with an empty
    // name.
    while (true) {
        std::size_t amp = rest.find('&');
        std::string_view piece = rest.substr(0, amp);
        std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) {
            items.emplace_back(decodeComponent(piece), std::nullopt);
        } else {
            items.emplace_back(decodeComponent(piece.substr(0, eq)),
                               decodeComponent(piece.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(amp + 1);
    }
    return items;
}

std::string Url::encodeQueryComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Besides letters, digits and -._~, the characters / ? : @ and several sub-delimiters pass
        // through. '&', '=', '+', '#', the space and every non-ASCII byte are escaped, so "a&b c"
        // becomes "a%26b%20c".
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/' || c == '?' || c == ':' || c == '@' || c == '!' || c == '$' ||
                          c == '\'' || c == '(' || c == ')' || c == '*' || c == ',' || c == ';';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble is written first, so the byte 0xC3 becomes "%C3".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::optional<Url> Url::withQueryItems(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& items) const {
    // Rebuild from the original text so everything but the query stays exactly as it was.
    std::string_view text = m_text;
    std::size_t hash = text.find('#');
    std::string_view beforeFragment = text.substr(0, hash);
    std::string_view fragmentPart =
        hash == std::string_view::npos ? std::string_view() : text.substr(hash);
    std::size_t question = beforeFragment.find('?');
    std::string rebuilt(beforeFragment.substr(0, question));
    // An empty list drops the query together with its "?". An item whose value is nullopt is
    // written as its name with no "=".
    if (!items.empty()) {
        rebuilt += '?';
        bool first = true;
        for (const auto& [name, value] : items) {
            if (!first) {
                rebuilt += '&';
            }
            first = false;
            rebuilt += encodeQueryComponent(name);
            if (value) {
                rebuilt += '=';
                rebuilt += encodeQueryComponent(*value);
            }
        }
    }
    rebuilt += fragmentPart;
    // Parsing the rebuilt text can fail, so the result stays optional.
    return parse(rebuilt);
}
