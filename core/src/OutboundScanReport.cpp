/*
 * Encodes and decodes scan reports as JSON objects, with the local token map written as an object
 * from each placeholder to its original text.
 */
#include "core/OutboundScanReport.h"

void to_json(Json& j, const SensitiveFinding& finding) {
    j = Json::object();
    j["id"] = finding.id;
    j["kind"] = finding.kind;
    j["maskedPreview"] = finding.maskedPreview;
    j["placeholderToken"] = finding.placeholderToken;
}

void from_json(const Json& j, SensitiveFinding& finding) {
    finding.id = j.at("id").get<std::string>();
    finding.kind = j.at("kind").get<SensitiveDataKind>();
    finding.maskedPreview = j.at("maskedPreview").get<std::string>();
    finding.placeholderToken = j.at("placeholderToken").get<std::string>();
}

void to_json(Json& j, const OutboundScanReport& report) {
    j = Json::object();
    j["originalText"] = report.originalText;
    j["redactedText"] = report.redactedText;
    j["findings"] = report.findings;
    Json map = Json::object();
    // Map entries that belong to a finding are written in finding order first, and any entries
    // left over are then added once each.
    for (const SensitiveFinding& finding : report.findings) {
        auto it = report.localTokenMap.find(finding.placeholderToken);
        if (it != report.localTokenMap.end()) {
            map[it->first] = it->second;
        }
    }
    // Entries without a finding cannot come from a scan, but a decoded report may carry them.
    for (const auto& [token, original] : report.localTokenMap) {
        if (!map.contains(token)) {
            map[token] = original;
        }
    }
    j["localTokenMap"] = std::move(map);
}

void from_json(const Json& j, OutboundScanReport& report) {
    report.originalText = j.at("originalText").get<std::string>();
    report.redactedText = j.at("redactedText").get<std::string>();
    report.findings = j.at("findings").get<std::vector<SensitiveFinding>>();
    // Clearing first keeps entries already in the report from surviving the decode; every key is
    // read through at() and so is required.
    report.localTokenMap.clear();
    for (const auto& [token, original] : j.at("localTokenMap").items()) {
        report.localTokenMap[token] = original.get<std::string>();
    }
}
