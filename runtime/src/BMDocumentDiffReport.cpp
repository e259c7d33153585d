/*
 * Converts the dollar-delta and diff-report records to and from JSON objects through the JSON
 * library's to_json/from_json hooks, so a report can be assigned to a Json value and read back
 * with get<BMDocumentDiffReport>(). The report nests its optional dollar delta by calling the
 * delta's own pair of functions.
 */
#include "runtime/BMDocumentDiffReport.h"

void to_json(Json& j, const BMDiffDollarDelta& delta) {
    j = Json::object();
    j["originalTotal"] = delta.originalTotal;
    j["revisedTotal"] = delta.revisedTotal;
    j["deltaAmount"] = delta.deltaAmount;
    // An absent percentChange is left out of the object rather than written as null, and from_json
    // reads a missing key back as empty.
    if (delta.percentChange) {
        j["percentChange"] = *delta.percentChange;
    }
    j["summary"] = delta.summary;
}

void from_json(const Json& j, BMDiffDollarDelta& delta) {
    // Every key other than percentChange is required: at() throws when the key is missing, and
    // get<double>() throws when the value is not a number.
    delta.originalTotal = j.at("originalTotal").get<double>();
    delta.revisedTotal = j.at("revisedTotal").get<double>();
    delta.deltaAmount = j.at("deltaAmount").get<double>();
    // Reset first so a reused delta does not keep a percentChange from an earlier decode when this
    // object lacks the key.
    delta.percentChange.reset();
    if (j.contains("percentChange")) {
        delta.percentChange = j.at("percentChange").get<double>();
    }
    delta.summary = j.at("summary").get<std::string>();
}

void to_json(Json& j, const BMDocumentDiffReport& report) {
    j = Json::object();
    j["versionALabel"] = report.versionALabel;
    j["versionBLabel"] = report.versionBLabel;
    if (report.dollarDelta) {
        j["dollarDelta"] = *report.dollarDelta;
    }
    j["addedLines"] = report.addedLines;
    j["removedLines"] = report.removedLines;
    j["summaryHeadline"] = report.summaryHeadline;
    j["combinedExcerpt"] = report.combinedExcerpt;
}

void from_json(const Json& j, BMDocumentDiffReport& report) {
    report.versionALabel = j.at("versionALabel").get<std::string>();
    report.versionBLabel = j.at("versionBLabel").get<std::string>();
    // Same reset-then-read pattern as percentChange: without it, decoding into a reused report
    // would keep a stale delta.
    report.dollarDelta.reset();
    if (j.contains("dollarDelta")) {
        report.dollarDelta = j.at("dollarDelta").get<BMDiffDollarDelta>();
    }
    report.addedLines = j.at("addedLines").get<std::vector<std::string>>();
    report.removedLines = j.at("removedLines").get<std::vector<std::string>>();
    report.summaryHeadline = j.at("summaryHeadline").get<std::string>();
    report.combinedExcerpt = j.at("combinedExcerpt").get<std::string>();
}
