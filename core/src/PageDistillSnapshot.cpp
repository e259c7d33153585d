/*
 * Builds empty page snapshots and converts snapshots, their text blocks and their extracted tables
 * to and from JSON field by field. from_json takes host as stored rather than deriving it again
 * from urlString.
 */
#include "core/PageDistillSnapshot.h"

#include "core/Url.h"

// Holds only the URL, the title, a host derived from the URL and the capture time; blocks, text,
// tables and counters keep their default values.
PageDistillSnapshot PageDistillSnapshot::empty(std::string_view urlString, std::string_view title) {
    PageDistillSnapshot snapshot;
    snapshot.urlString = std::string(urlString);
    snapshot.title = std::string(title);
    snapshot.host = hostOf(urlString);
    snapshot.capturedAt = JsonDates::now();
    return snapshot;
}

// Falls back to "local" when the URL does not parse or parses without a host, so the result is
// never empty.
std::string PageDistillSnapshot::hostOf(std::string_view urlString) {
    std::optional<Url> url = Url::parse(urlString);
    if (!url || url->host().empty()) {
        return "local";
    }
    return url->host();
}

void to_json(Json& j, const DistilledDOMBlock& block) {
    j = Json{{"blockID", block.blockID}, {"tag", block.tag}, {"text", block.text}};
}

void from_json(const Json& j, DistilledDOMBlock& block) {
    j.at("blockID").get_to(block.blockID);
    j.at("tag").get_to(block.tag);
    j.at("text").get_to(block.text);
}

void to_json(Json& j, const ExtractedWebTable& table) {
    j = Json{
        {"id", table.id}, {"title", table.title}, {"headers", table.headers}, {"rows", table.rows}};
}

void from_json(const Json& j, ExtractedWebTable& table) {
    j.at("id").get_to(table.id);
    j.at("title").get_to(table.title);
    j.at("headers").get_to(table.headers);
    j.at("rows").get_to(table.rows);
}

void to_json(Json& j, const PageDistillSnapshot& s) {
    j = Json{{"urlString", s.urlString},
             {"title", s.title},
             {"host", s.host},
             {"capturedAt", s.capturedAt},
             {"blocks", s.blocks},
             {"cleanText", s.cleanText},
             {"tables", s.tables},
             {"detectedDollarAmounts", s.detectedDollarAmounts},
             {"detectedDeadlines", s.detectedDeadlines},
             {"neutralizedPromptInjections", s.neutralizedPromptInjections},
             {"wordCount", s.wordCount}};
}

// Each field is read through at(), so a snapshot that lacks any one key does not decode.
void from_json(const Json& j, PageDistillSnapshot& s) {
    j.at("urlString").get_to(s.urlString);
    j.at("title").get_to(s.title);
    j.at("host").get_to(s.host);
    j.at("capturedAt").get_to(s.capturedAt);
    j.at("blocks").get_to(s.blocks);
    j.at("cleanText").get_to(s.cleanText);
    j.at("tables").get_to(s.tables);
    j.at("detectedDollarAmounts").get_to(s.detectedDollarAmounts);
    j.at("detectedDeadlines").get_to(s.detectedDeadlines);
    j.at("neutralizedPromptInjections").get_to(s.neutralizedPromptInjections);
    j.at("wordCount").get_to(s.wordCount);
}
