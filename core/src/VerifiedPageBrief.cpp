/*
 * Gives page briefs and their DOM citations a JSON mapping, and gives citations a string key and a
 * hash. When a citation's tab or block ID is absent, it is left out of the JSON and read back as
 * absent when missing. Every other field must be present when reading.
 */
#include "core/VerifiedPageBrief.h"

#include "runtime/TextUnits.h"

std::string VerifiedDOMCitation::id() const {
    // Without a tab ID the key starts with "active". Without a block ID it ends with at most the
    // first 16 units of the quote, so tab "t1" quoting "Prices rose" with no block gives
    // "t1-Prices rose".
    std::string key = tabID ? *tabID : std::string("active");
    key += '-';
    key += blockID ? *blockID : TextUnits::prefix(quote, 16);
    return key;
}

std::size_t
std::hash<VerifiedDOMCitation>::operator()(const VerifiedDOMCitation& citation) const noexcept {
    std::size_t seed = 0;
    // Each field is folded into the seed in a fixed order, so swapping two fields' values changes
    // the hash. An absent ID mixes in 1 or 2 instead of skipping, so absence still moves the seed.
    auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    std::hash<std::string> text;
    mix(citation.tabID ? text(*citation.tabID) : 1);
    mix(text(citation.tabTitle));
    mix(citation.blockID ? text(*citation.blockID) : 2);
    mix(text(citation.quote));
    mix(citation.isVerifiedVerbatim ? 3 : 4);
    return seed;
}

void to_json(Json& j, const VerifiedDOMCitation& citation) {
    j = Json::object();
    if (citation.tabID) {
        j["tabID"] = *citation.tabID;
    }
    j["tabTitle"] = citation.tabTitle;
    if (citation.blockID) {
        j["blockID"] = *citation.blockID;
    }
    j["quote"] = citation.quote;
    j["isVerifiedVerbatim"] = citation.isVerifiedVerbatim;
}

void from_json(const Json& j, VerifiedDOMCitation& citation) {
    // contains is checked first because at() fails on a missing key, while the required fields
    // below use at() directly and fail when absent.
    citation.tabID =
        j.contains("tabID") ? std::optional(j.at("tabID").get<std::string>()) : std::nullopt;
    j.at("tabTitle").get_to(citation.tabTitle);
    citation.blockID =
        j.contains("blockID") ? std::optional(j.at("blockID").get<std::string>()) : std::nullopt;
    j.at("quote").get_to(citation.quote);
    j.at("isVerifiedVerbatim").get_to(citation.isVerifiedVerbatim);
}

void to_json(Json& j, const VerifiedPageBrief& brief) {
    // Citations go through the citation to_json above, so each one keeps its rule of omitting
    // absent IDs.
    j = Json{{"headline", brief.headline},
             {"takeaways", brief.takeaways},
             {"citations", brief.citations},
             {"uiPlan", brief.uiPlan},
             {"neutralizedPromptInjections", brief.neutralizedPromptInjections},
             {"usedOnDeviceModel", brief.usedOnDeviceModel}};
}

void from_json(const Json& j, VerifiedPageBrief& brief) {
    j.at("headline").get_to(brief.headline);
    j.at("takeaways").get_to(brief.takeaways);
    j.at("citations").get_to(brief.citations);
    j.at("uiPlan").get_to(brief.uiPlan);
    j.at("neutralizedPromptInjections").get_to(brief.neutralizedPromptInjections);
    j.at("usedOnDeviceModel").get_to(brief.usedOnDeviceModel);
}
