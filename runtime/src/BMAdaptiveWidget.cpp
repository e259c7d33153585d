/*
 * Encodes and decodes adaptive widget cards, and the generative UI plan that holds them, as JSON
 * through nlohmann's to_json and from_json hooks. Required fields are always written and are read
 * with at(), so a missing key or a wrong type throws. The six optional card fields go through
 * putOptional and getOptional. A plan's widget list is coded element by element with the card
 * functions.
 */
#include "runtime/BMAdaptiveWidget.h"

namespace {

// Writes the key only when a value is present, so an absent field is left out of the object rather
// than written as null.
template <typename T> void putOptional(Json& j, const char* key, const std::optional<T>& value) {
    if (value) {
        j[key] = *value;
    }
}

// A missing key and an explicit null both decode to an empty optional; any other value must
// convert to T or get throws.
template <typename T> void getOptional(const Json& j, const char* key, std::optional<T>& value) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) {
        value.reset();
    } else {
        value = found->template get<T>();
    }
}

} // namespace

void to_json(Json& j, const BMAdaptiveWidgetCard& card) {
    // Assigning an empty object first drops whatever j held; keys then appear in the order written
    // here, since Json keeps insertion order.
    j = Json::object();
    j["id"] = card.id;
    j["kind"] = card.kind;
    j["title"] = card.title;
    j["subtitle"] = card.subtitle;
    j["primaryMetricLabel"] = card.primaryMetricLabel;
    j["primaryMetricValue"] = card.primaryMetricValue;
    putOptional(j, "baselineMetricLabel", card.baselineMetricLabel);
    putOptional(j, "baselineMetricValue", card.baselineMetricValue);
    putOptional(j, "sliderMin", card.sliderMin);
    putOptional(j, "sliderMax", card.sliderMax);
    putOptional(j, "sliderDefault", card.sliderDefault);
    putOptional(j, "sliderUnit", card.sliderUnit);
    j["actionHint"] = card.actionHint;
}

void from_json(const Json& j, BMAdaptiveWidgetCard& card) {
    card.id = j.at("id").get<std::string>();
    card.kind = j.at("kind").get<BMAdaptiveWidgetKind>();
    card.title = j.at("title").get<std::string>();
    card.subtitle = j.at("subtitle").get<std::string>();
    card.primaryMetricLabel = j.at("primaryMetricLabel").get<std::string>();
    card.primaryMetricValue = j.at("primaryMetricValue").get<double>();
    getOptional(j, "baselineMetricLabel", card.baselineMetricLabel);
    getOptional(j, "baselineMetricValue", card.baselineMetricValue);
    getOptional(j, "sliderMin", card.sliderMin);
    getOptional(j, "sliderMax", card.sliderMax);
    getOptional(j, "sliderDefault", card.sliderDefault);
    getOptional(j, "sliderUnit", card.sliderUnit);
    card.actionHint = j.at("actionHint").get<std::string>();
}

void to_json(Json& j, const BMGenerativeUIPlan& plan) {
    j = Json::object();
    j["layoutHeadline"] = plan.layoutHeadline;
    // The vector encodes as a JSON array, each element through the card to_json above, and decodes
    // back the same way below.
    j["widgets"] = plan.widgets;
    j["usedLiveStreamingAI"] = plan.usedLiveStreamingAI;
}

void from_json(const Json& j, BMGenerativeUIPlan& plan) {
    plan.layoutHeadline = j.at("layoutHeadline").get<std::string>();
    plan.widgets = j.at("widgets").get<std::vector<BMAdaptiveWidgetCard>>();
    plan.usedLiveStreamingAI = j.at("usedLiveStreamingAI").get<bool>();
}
