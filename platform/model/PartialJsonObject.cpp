#include "model/PartialJsonObject.h"

#include "runtime/Json.h"

#include <vector>

namespace {

struct Scan {
    std::string open; // '{' and '[' still open, outermost first
    bool inString = false;
    std::size_t escapeStart = std::string_view::npos; // an escape not finished at the end
    std::vector<std::size_t> cutPoints;               // ',' '{' '[' outside strings, in order
};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

Scan scan(std::string_view text) {
    Scan result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (result.inString) {
            if (c == '\\') {
                // A complete escape is "\x" or "\uXXXX"; remember one cut short by the end.
                std::size_t length = (i + 1 < text.size() && text[i + 1] == 'u') ? 6 : 2;
                bool complete = i + length <= text.size();
                for (std::size_t k = i + 2; complete && length == 6 && k < i + 6; ++k) {
                    complete = isHexDigit(text[k]);
                }
                if (!complete) {
                    result.escapeStart = i;
                    return result;
                }
                i += length - 1;
            } else if (c == '"') {
                result.inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            result.inString = true;
            break;
        case '{':
        case '[':
            result.open.push_back(c);
            result.cutPoints.push_back(i);
            break;
        case '}':
        case ']':
            if (!result.open.empty()) {
                result.open.pop_back();
            }
            break;
        case ',':
            result.cutPoints.push_back(i);
            break;
        default:
            break;
        }
    }
    return result;
}

std::optional<std::string> closedObject(std::string_view text) {
    Scan state = scan(text);
    std::string candidate(text.substr(0, state.escapeStart));
    if (state.inString) {
        candidate.push_back('"');
    }
    for (auto it = state.open.rbegin(); it != state.open.rend(); ++it) {
        candidate.push_back(*it == '{' ? '}' : ']');
    }
    Json value = Json::parse(candidate, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value.dump();
}

} // namespace

std::optional<std::string> PartialJsonObject::complete(std::string_view prefix) {
    std::size_t first = prefix.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || prefix[first] != '{') {
        return std::nullopt;
    }
    std::string_view text = prefix.substr(first);
    // Each failure cuts back to the last member or element that was complete: a key still being
    // written, a half-written number or literal, or a dangling comma is dropped.
    while (!text.empty()) {
        if (std::optional<std::string> object = closedObject(text)) {
            return object;
        }
        Scan state = scan(text);
        if (state.cutPoints.empty()) {
            return std::nullopt;
        }
        const std::size_t cut = state.cutPoints.back();
        if (text[cut] == ',') {
            text = text.substr(0, cut);
        } else if (cut + 1 < text.size()) {
            text = text.substr(0, cut + 1); // keep the opening bracket, drop what follows it
        } else {
            text = text.substr(0, cut); // the bracket alone already failed
        }
    }
    return std::nullopt;
}
