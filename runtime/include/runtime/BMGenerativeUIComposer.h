#pragma once

#include "platform/GenerationSchema.h"
#include "platform/LanguageModel.h"
#include "runtime/BMAdaptiveWidget.h"
#include "runtime/Json.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the model may rewrite in a widget plan: the headline and the first card's copy.
struct BMGuidedUICardBlueprint {
    std::string layoutHeadline;
    std::string primaryWidgetTitle;
    std::string primaryWidgetSubtitle;
    std::string actionHint;

    bool operator==(const BMGuidedUICardBlueprint&) const = default;

    // The four text fields with their guide descriptions.
    static GenerationSchema generationSchema();
};

// The streamed form: each field appears once the model has started writing it.
struct BMGuidedUICardBlueprintPartial {
    std::optional<std::string> layoutHeadline;
    std::optional<std::string> primaryWidgetTitle;
    std::optional<std::string> primaryWidgetSubtitle;
    std::optional<std::string> actionHint;

    bool operator==(const BMGuidedUICardBlueprintPartial&) const = default;
};

void from_json(const Json& j, BMGuidedUICardBlueprintPartial& partial);

// Turns a handful of facts about a document into the inspector's widget cards: deterministically
// first, then optionally with model-written copy that has to pass the output checks.
namespace BMGenerativeUIComposer {

struct WidgetSeedInput {
    std::string domainLabel; // the detected document domain
    bool isBenign = false;   // the document looks fair
    double disputedUSD = 0;  // final, disputed or claimed amount; 0 when none
    double baselineUSD = 0;  // estimate, deposit or contract value; 0 when none
    double monthlyUSD = 0;   // recurring monthly charge; 0 when none
    std::optional<std::string> deadlineText;
    std::string sourceFacts; // the verified facts that model copy is checked against

    bool operator==(const WidgetSeedInput&) const = default;
};

// The plan built from the facts alone: an all-clear banner for a benign document, otherwise up
// to three cards (amounts compared, recurring cost, a slider, a deadline). Pure.
BMGenerativeUIPlan deterministicPlan(const WidgetSeedInput& seed);

using UpdateHandler =
    std::function<void(const std::string& layoutHeadline,
                       const std::vector<BMAdaptiveWidgetCard>& widgets, bool usedLiveStreamingAI)>;

struct ComposeOptions {
    // The model that writes the copy; absent means the installed on-device model.
    std::shared_ptr<LanguageModel> model;
    // How long the model may stream before the deterministic plan stands.
    std::chrono::milliseconds timeLimit = std::chrono::seconds(4);
};

// Publishes the deterministic plan, then, when the model is available and the plan has cards,
// streams rewritten copy and publishes each improved plan. Returns the plan to keep: the
// model's plan when its stream finished in time and its copy passed the checks, otherwise the
// deterministic plan (copy that fails a check is discarded whole, never patched).
//
// Blocks the calling thread for at most about the time limit; run it on a worker thread.
// `onUpdate` is called on the calling thread or the streaming thread, one call at a time, and
// never after composePlan has returned: the caller posts the updates to its main loop. The last
// update always equals the returned plan, so partial copy of a stream that failed or ran out of
// time does not stay on screen.
BMGenerativeUIPlan composePlan(const WidgetSeedInput& seed, const UpdateHandler& onUpdate,
                               const ComposeOptions& options = {});

// The model's instructions and the prompt it gets for `plan` (exposed for tests).
extern const char* const kComposerInstructions;
std::string composerPrompt(const WidgetSeedInput& seed, const BMGenerativeUIPlan& plan);

} // namespace BMGenerativeUIComposer
