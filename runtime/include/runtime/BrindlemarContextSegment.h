#pragma once

#include "runtime/Json.h"

#include <optional>
#include <string>
#include <string_view>

// How a prompt segment is treated when the prompt budget runs out; ordered by raw value, and
// packing visits segments in that order.
enum class BrindlemarContextPriority {
    required = 0, // always included, even past the budget
    high = 1,     // trimmed when it only partly fits
    normal = 2,   // trimmed when it only partly fits
    optional = 3, // dropped when it does not fit
};

// One named piece of a prompt, e.g. the page title or the sanitised page text. Texts are
// trimmed of white space and line breaks when made (and when decoded).
class BrindlemarContextSegment {
public:
    BrindlemarContextSegment(std::string_view key, BrindlemarContextPriority priority,
                             std::optional<std::string_view> header, std::string_view content);

    const std::string& key() const { return m_key; }
    BrindlemarContextPriority priority() const { return m_priority; }
    const std::optional<std::string>& header() const { return m_header; }
    const std::string& content() const { return m_content; }

    // "## <header>\n<content>" when the header is not empty ("## <header>" alone when the
    // content is empty); otherwise just the content.
    std::string rendered() const;

    bool operator==(const BrindlemarContextSegment&) const = default;

    // Keys "key", "priority" (its integer raw value), "header" (omitted when absent), "content".
    Json toJson() const;
    // Throws BrindlemarDecodingError for a priority outside 0...3.
    static BrindlemarContextSegment fromJson(const Json& j);

private:
    std::string m_key;
    BrindlemarContextPriority m_priority;
    std::optional<std::string> m_header;
    std::string m_content;
};

namespace nlohmann {
template <> struct adl_serializer<BrindlemarContextSegment> {
    static void to_json(Json& j, const BrindlemarContextSegment& value) { j = value.toJson(); }
    static BrindlemarContextSegment from_json(const Json& j) {
        return BrindlemarContextSegment::fromJson(j);
    }
};
} // namespace nlohmann
