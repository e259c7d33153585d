#include "core/SmartURLResolver.h"

#include "runtime/TextUnits.h"

#include <optional>
#include <string>

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// `text` without its first `count` characters. The prefixes matched on the lower-cased text
// may be typed with letters that lower-case to ASCII from elsewhere (the Kelvin sign becomes
// "k"), so the cut counts characters of the typed text rather than bytes.
std::string dropCharacters(std::string_view text, std::size_t count) {
    std::size_t total = TextUnits::characterCount(text);
    return total <= count ? std::string() : TextUnits::suffix(text, total - count);
}

bool isNameEdge(char c) {
    return c == '/' || c == ' ';
}

std::string_view stripNameEdges(std::string_view name) {
    while (!name.empty() && isNameEdge(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && isNameEdge(name.back())) {
        name.remove_suffix(1);
    }
    return name;
}

// A bare host name needs two non-empty dot-separated labels, the last of at least two
// characters ("example.com", not "a.b" or "1.5").
bool looksLikeDomain(std::string_view text) {
    std::size_t pieces = 0;
    std::string_view last;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        std::size_t end = dot == std::string_view::npos ? text.size() : dot;
        if (end > start) {
            ++pieces;
            last = text.substr(start, end - start);
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return pieces >= 2 && TextUnits::characterCount(last) >= 2;
}

std::optional<SmartBarAction> questionAfter(std::string_view typed, std::size_t prefixLength) {
    std::string question = TextUnits::trim(dropCharacters(typed, prefixLength));
    if (question.empty()) {
        return std::nullopt;
    }
    return SmartBarAction::askTabs(std::move(question));
}

std::optional<SmartBarAction> navigateTo(const std::string& address) {
    std::optional<Url> url = Url::parse(address);
    if (!url) {
        return std::nullopt;
    }
    return SmartBarAction::navigate(std::move(*url));
}

SmartBarAction search(const std::string& text) {
    static const std::optional<Url> base = Url::parse(SmartURLResolver::kSearchBaseAddress);
    if (base) {
        if (std::optional<Url> url =
                base->withQueryItems({{"q", text}, {"kp", "-1"}, {"kae", "d"}})) {
            return SmartBarAction::navigate(std::move(*url));
        }
    }
    // The bare origin, without the path's trailing "/".
    std::string_view origin = SmartURLResolver::kSearchBaseAddress;
    origin.remove_suffix(1);
    return SmartBarAction::navigate(*Url::parse(origin));
}

} // namespace

namespace SmartURLResolver {

SmartBarAction resolve(std::string_view input) {
    const std::string typed = TextUnits::trim(input);
    if (typed.empty()) {
        return SmartBarAction::builtInPage("welcome");
    }
    const std::string lower = TextUnits::lowercased(typed);

    if (startsWith(typed, "?")) {
        if (std::optional<SmartBarAction> ask = questionAfter(typed, 1)) {
            return *ask;
        }
    }
    // The question keeps the letter case in which it was typed.
    if (startsWith(lower, "ask:") || startsWith(lower, "@ai ")) {
        if (std::optional<SmartBarAction> ask = questionAfter(typed, 4)) {
            return *ask;
        }
    }
    if (startsWith(lower, "bm://")) {
        std::string_view name = stripNameEdges(std::string_view(lower).substr(5));
        return SmartBarAction::builtInPage(name.empty() ? "welcome" : std::string(name));
    }
    if (startsWith(lower, "https://") || startsWith(lower, "http://") ||
        startsWith(lower, "file://")) {
        if (std::optional<SmartBarAction> go = navigateTo(typed)) {
            return *go;
        }
    }
    // Only the plain blank marks free text; a tab inside the text does not.
    if (typed.find(' ') != std::string::npos) {
        return search(typed);
    }
    if (startsWith(lower, "localhost") || startsWith(lower, "127.0.0.1")) {
        if (std::optional<SmartBarAction> go = navigateTo("http://" + typed)) {
            return *go;
        }
    }
    if (typed.find('.') != std::string::npos && looksLikeDomain(typed)) {
        if (std::optional<SmartBarAction> go = navigateTo("https://" + typed)) {
            return *go;
        }
    }
    return search(typed);
}

} // namespace SmartURLResolver
