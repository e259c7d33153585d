#pragma once

#include "runtime/BrindlemarRawValueEnum.h"
#include "runtime/Json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The widget cards that the inspector draws for a document, and the plan that carries them.

enum class BMAdaptiveWidgetKind {
    allClearBanner,
    exposureMeter,
    overrunComparison,
    interactiveSlider,
    deadlineCountdown,
};

template <> struct BrindlemarRawValues<BMAdaptiveWidgetKind> {
    using E = BMAdaptiveWidgetKind;
    static constexpr std::string_view typeName = "BMAdaptiveWidgetKind";
    static constexpr std::array<std::pair<E, std::string_view>, 5> cases{{
        {E::allClearBanner, "all_clear_banner"},
        {E::exposureMeter, "exposure_meter"},
        {E::overrunComparison, "overrun_comparison"},
        {E::interactiveSlider, "interactive_slider"},
        {E::deadlineCountdown, "deadline_countdown"},
    }};
};

struct BMAdaptiveWidgetCard {
    std::string id; // stable card identifier, e.g. "overrun-diff"
    BMAdaptiveWidgetKind kind = BMAdaptiveWidgetKind::allClearBanner;
    std::string title;
    std::string subtitle; // one sentence
    std::string primaryMetricLabel;
    double primaryMetricValue = 0;
    std::optional<std::string> baselineMetricLabel;
    std::optional<double> baselineMetricValue;
    std::optional<double> sliderMin;
    std::optional<double> sliderMax;
    std::optional<double> sliderDefault;
    std::optional<std::string> sliderUnit;
    std::string actionHint; // next step for the user

    bool operator==(const BMAdaptiveWidgetCard&) const = default;
};

struct BMGenerativeUIPlan {
    std::string layoutHeadline;
    std::vector<BMAdaptiveWidgetCard> widgets; // at most 3
    bool usedLiveStreamingAI = false;          // the model rewrote the copy

    bool operator==(const BMGenerativeUIPlan&) const = default;
};

// JSON with keys equal to the field names; absent optionals are omitted.
void to_json(Json& j, const BMAdaptiveWidgetCard& card);
void from_json(const Json& j, BMAdaptiveWidgetCard& card);
void to_json(Json& j, const BMGenerativeUIPlan& plan);
void from_json(const Json& j, BMGenerativeUIPlan& plan);
