/*
 * Holds one keyed, prioritised piece of prompt context with an optional header, renders it as a
 * heading plus body, and converts it to and from JSON. The constructor trims key, header and
 * content, so every path that builds a segment, fromJson included, stores trimmed text.
 */
#include "runtime/BrindlemarContextSegment.h"

#include "runtime/BrindlemarDecodingError.h"
#include "runtime/TextUnits.h"

BrindlemarContextSegment::BrindlemarContextSegment(std::string_view key,
                                                   BrindlemarContextPriority priority,
                                                   std::optional<std::string_view> header,
                                                   std::string_view content)
    : m_key(TextUnits::trim(key)), m_priority(priority),
      m_header(header ? std::optional<std::string>(TextUnits::trim(*header)) : std::nullopt),
      m_content(TextUnits::trim(content)) {}

// An empty header counts as absent here: the result is "## Title\nbody", just "## Title" when
// content is empty, or only the content.
std::string BrindlemarContextSegment::rendered() const {
    if (m_header && !m_header->empty()) {
        std::string text = "## " + *m_header;
        if (!m_content.empty()) {
            text += '\n';
            text += m_content;
        }
        return text;
    }
    return m_content;
}

Json BrindlemarContextSegment::toJson() const {
    Json j = Json::object();
    j["key"] = m_key;
    j["priority"] = static_cast<int>(m_priority);
    // An empty header is still written; only an absent one is skipped.
    if (m_header) {
        j["header"] = *m_header;
    }
    j["content"] = m_content;
    return j;
}

BrindlemarContextSegment BrindlemarContextSegment::fromJson(const Json& j) {
    const int64_t priority = BrindlemarDecoding::integer(j, "priority");
    // Only the integers 0 to 3 are accepted before the cast, so no out-of-range enum value is ever
    // built.
    if (priority < 0 || priority > 3) {
        throw BrindlemarDecodingError("Cannot initialize BrindlemarContextPriority from invalid "
                                      "Int value " +
                                      std::to_string(priority));
    }
    std::optional<std::string> header;
    // A missing key and a null value both decode as no header.
    if (j.contains("header") && !j["header"].is_null()) {
        header = j["header"].get<std::string>();
    }
    return BrindlemarContextSegment(
        BrindlemarDecoding::text(j, "key"), static_cast<BrindlemarContextPriority>(priority),
        header ? std::optional<std::string_view>(*header) : std::nullopt,
        BrindlemarDecoding::text(j, "content"));
}
