#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An absolute URL, parsed by GLib's RFC 3986 parser. The text is kept exactly as given (the
// address bar navigates to what the user typed); the components are read from the parse.
// Two URLs are equal when their texts are equal.
class Url {
public:
    // nullopt unless `text` is an absolute URL: a scheme, and no white space, control
    // characters or characters that RFC 3986 never allows unescaped.
    static std::optional<Url> parse(std::string_view text);

    const std::string& string() const { return m_text; }
    const std::string& scheme() const { return m_scheme; } // lower-cased
    const std::string& host() const { return m_host; }     // empty when there is none
    int port() const { return m_port; }                    // -1 when none is given
    const std::string& path() const { return m_path; }
    const std::optional<std::string>& query() const { return m_query; } // still percent-encoded
    const std::optional<std::string>& fragment() const { return m_fragment; }

    // The query split into name/value pairs, percent-decoded; empty when there is no query.
    std::vector<std::pair<std::string, std::optional<std::string>>> queryItems() const;

    // The same URL with its query rebuilt from `items` (encoded as query components); no query
    // at all when `items` is empty. nullopt if the result does not parse.
    std::optional<Url> withQueryItems(
        const std::vector<std::pair<std::string, std::optional<std::string>>>& items) const;

    // Percent-encodes `text` for use as a query name or value ("&", "=", "+", "#" and blanks
    // escaped).
    static std::string encodeQueryComponent(std::string_view text);

    bool operator==(const Url& other) const { return m_text == other.m_text; }

private:
    std::string m_text;
    std::string m_scheme;
    std::string m_host;
    int m_port = -1;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};
