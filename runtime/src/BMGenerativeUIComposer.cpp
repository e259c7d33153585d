/*
 * Builds the card layout shown for a document: a rule-based plan from the seed's amounts, domain
 * and deadline, then, when a language model is available, a streamed rewrite of the headline and
 * the first card's copy. composePlan publishes the rule-based plan at once and races the model
 * stream against a time limit. Each streamed JSON snapshot is merged into a copy of that plan, and
 * every merge is published. A Publisher shared with the stream thread serializes updates and
 * closes after the final one, so late snapshots are dropped. The model's final copy is kept only
 * when the validator finds no forbidden phrase, statute or dollar figure that the source facts do
 * not support.
 */
#include "runtime/BMGenerativeUIComposer.h"

#include "platform/ModelServices.h"
#include "runtime/BMCurrencyFormat.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/BrindlemarIntelligenceDeadline.h"
#include "runtime/TextUnits.h"

#include <charconv>
#include <cmath>
#include <mutex>

namespace {

using Card = BMAdaptiveWidgetCard;
using Kind = BMAdaptiveWidgetKind;

std::string dollars(double amount) {
    return BMCurrencyFormat::formatDollars(amount);
}

std::string wholePercent(double percent) {
    return std::to_string(static_cast<long long>(std::round(percent)));
}

// Reached only for benign seeds. A baseline of zero or below drops the protected-value metric and
// uses the generic subtitle.
Card allClearCard(double baseline) {
    Card card;
    card.id = "all-clear";
    card.kind = Kind::allClearBanner;
    card.title = "Balanced Terms · All Clear";
    card.primaryMetricLabel = "Risk Flags";
    card.primaryMetricValue = 0;
    card.actionHint = "Save confirmation email and verify final delivery or refund clears.";
    if (baseline > 0) {
        card.subtitle = "Verified protective terms covering " + dollars(baseline) +
                        " with zero high-risk traps detected.";
        card.baselineMetricLabel = "Protected Value";
        card.baselineMetricValue = baseline;
    } else {
        card.subtitle =
            "Verified protective wording with no obvious traps—save a dated copy for your records.";
    }
    return card;
}

// Called only when both amounts are positive, so neither division by baseline divides by zero.
// Example: baseline 1000 and disputed 1250 give an overrun card citing a 250 difference and a "25%
// markup".
Card comparisonCard(double baseline, double disputed) {
    Card card;
    card.baselineMetricValue = baseline;
    card.primaryMetricValue = disputed;
    if (baseline < disputed) {
        card.id = "overrun-diff";
        card.kind = Kind::overrunComparison;
        card.title = "Estimate vs. Final Bill Overrun";
        card.subtitle = "Final charge exceeds original baseline by " +
                        dollars(disputed - baseline) + " (" +
                        wholePercent((disputed - baseline) / baseline * 100) + "% markup).";
        card.primaryMetricLabel = "Final Bill";
        card.baselineMetricLabel = "Original Baseline";
        card.actionHint =
            "Demand signed change orders for every line above " + dollars(baseline) + ".";
    } else {
        // Disputed is at most baseline here, so the share is disputed over baseline: 300 of 1200
        // reads as "25%".
        card.id = "exposure-meter";
        card.kind = Kind::exposureMeter;
        card.title = "Amount at Stake vs. Baseline";
        card.subtitle = dollars(disputed) + " contested (" +
                        wholePercent(disputed / baseline * 100) + "% of " + dollars(baseline) +
                        ").";
        card.primaryMetricLabel = "At Stake";
        card.baselineMetricLabel = "Total Baseline";
        card.actionHint = "Request itemized receipts before conceding any deduction.";
    }
    return card;
}

// Projects the monthly charge over twelve months: 49.99 a month gives a primary metric of 599.88.
Card annualizedCard(double monthly) {
    Card card;
    card.id = "annualized-meter";
    card.kind = Kind::exposureMeter;
    card.title = "12-Month Recurring Exposure";
    card.subtitle = dollars(monthly) + "/month locks in " + dollars(monthly * 12) +
                    "/year if not cancelled in writing.";
    card.primaryMetricLabel = "Annualized";
    card.primaryMetricValue = monthly * 12;
    card.baselineMetricLabel = "Monthly Rate";
    card.baselineMetricValue = monthly;
    card.actionHint = "Send timestamped written cancellation before the notice cutoff.";
    return card;
}

// Employment-type domains (the label contains employment, clawback or severance, in any case) get
// a months slider over a claim amount. Other domains get a waiver-percentage slider on the
// disputed amount. Returns nothing when neither case applies.
std::optional<Card> sliderCard(const BMGenerativeUIComposer::WidgetSeedInput& seed) {
    const std::string domain = TextUnits::lowercased(seed.domainLabel);
    const bool employment = domain.find("employment") != std::string::npos ||
                            domain.find("clawback") != std::string::npos ||
                            domain.find("severance") != std::string::npos;
    Card card;
    card.kind = Kind::interactiveSlider;
    if (employment) {
        // The claim is the larger amount, so a baseline of 5000 and a disputed amount of 3000 give
        // a 5000 claim; when both are zero or below, no card is made.
        const double claim = std::max(seed.baselineUSD, seed.disputedUSD);
        if (claim <= 0) {
            return std::nullopt;
        }
        card.id = "prorata-slider";
        card.title = "Pro-Rata Repayment Calculator";
        card.subtitle = "Slide months completed to calculate a fair pro-rated counter-offer on " +
                        dollars(claim) + ".";
        card.primaryMetricLabel = "Full Claim";
        card.primaryMetricValue = claim;
        card.sliderMin = 1;
        card.sliderMax = 12;
        card.sliderDefault = 6;
        card.sliderUnit = "months";
        card.actionHint = "Propose monthly pro-rating + waiver on layoff without cause.";
        return card;
    }
    // A disputed amount under 100, including zero, gets no settlement slider.
    if (seed.disputedUSD < 100) {
        return std::nullopt;
    }
    card.id = "settlement-slider";
    card.title = "Interactive Counter-Offer Simulator";
    card.subtitle = "Slide your target reduction % to model a clean settlement counter on " +
                    dollars(seed.disputedUSD) + ".";
    card.primaryMetricLabel = "Claimed Amount";
    card.primaryMetricValue = seed.disputedUSD;
    card.sliderMin = 0;
    card.sliderMax = 100;
    card.sliderDefault = 100;
    card.sliderUnit = "% waiver";
    card.actionHint = "Lead with full waiver in Step 1; negotiate from documented facts.";
    return card;
}

// The deadline text is carried as the metric label, and the metric value is fixed at 1.
Card deadlineCard(const std::string& deadline) {
    Card card;
    card.id = "deadline-card";
    card.kind = Kind::deadlineCountdown;
    card.title = "Action Cutoff Window";
    card.subtitle =
        "Key timing spotted: " + deadline + ". Send written notice before this clock expires.";
    card.primaryMetricLabel = deadline;
    card.primaryMetricValue = 1;
    card.actionHint = "Tap Alert in the Deadline Radar below to schedule a 2-day reminder.";
    return card;
}

} // namespace

// Schema for the model's structured reply; its four fields are the ones the partial's from_json
// reads and merge applies.
GenerationSchema BMGuidedUICardBlueprint::generationSchema() {
    return {"BMGuidedUICardBlueprint",
            {{"layoutHeadline", GenerationFieldType::string,
              "Short headline (3 to 7 words) describing the tailored interactive view for this "
              "document."},
             {"primaryWidgetTitle", GenerationFieldType::string,
              "One crisp callout title (3 to 7 words) tailored to the user's exact stakes or "
              "balanced all-clear status."},
             {"primaryWidgetSubtitle", GenerationFieldType::string,
              "One practical 1-sentence subtitle referencing only verified numbers from the "
              "supplied facts."},
             {"actionHint", GenerationFieldType::string,
              "Short actionable next-step hint (under 14 words)."}}};
}

// Streamed snapshots can lack keys or hold non-string values. Each field is set only when its key
// holds a string, and is otherwise left as it was.
void from_json(const Json& j, BMGuidedUICardBlueprintPartial& partial) {
    auto read = [&j](const char* key, std::optional<std::string>& field) {
        auto found = j.find(key);
        if (found != j.end() && found->is_string()) {
            field = found->get<std::string>();
        }
    };
    read("layoutHeadline", partial.layoutHeadline);
    read("primaryWidgetTitle", partial.primaryWidgetTitle);
    read("primaryWidgetSubtitle", partial.primaryWidgetSubtitle);
    read("actionHint", partial.actionHint);
}

// Cards are added as comparison, annualized, slider, then deadline, and the list is cut to three,
// so with all four present the deadline card is dropped. A benign seed returns only the all-clear
// card.
BMGenerativeUIPlan BMGenerativeUIComposer::deterministicPlan(const WidgetSeedInput& seed) {
    const double baseline = seed.baselineUSD;
    const double disputed = seed.disputedUSD;
    const double monthly = seed.monthlyUSD;
    if (seed.isBenign) {
        return {"Clean Terms Confirmation View", {allClearCard(baseline)}, false};
    }
    std::vector<Card> cards;
    if (baseline > 0 && disputed > 0) {
        cards.push_back(comparisonCard(baseline, disputed));
    }
    if (monthly > 0) {
        cards.push_back(annualizedCard(monthly));
    }
    if (std::optional<Card> slider = sliderCard(seed)) {
        cards.push_back(*slider);
    }
    // A deadline that is missing, empty or exactly "Today" gets no card.
    if (seed.deadlineText && !seed.deadlineText->empty() && *seed.deadlineText != "Today") {
        cards.push_back(deadlineCard(*seed.deadlineText));
    }
    if (cards.size() > 3) {
        cards.resize(3);
    }
    // The false marks the plan as untouched by the model; merge sets the flag to true.
    return {seed.domainLabel + " · Interactive Toolkit", std::move(cards), false};
}

namespace {

// A double in its shortest round-trip form with at least one decimal place: 1200 -> "1200.0".
std::string promptNumber(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // Text that already holds a point, an exponent or an n (as in nan or inf) is left alone: 1200
    // gives "1200.0", 0.5 stays "0.5", and 1e+300 stays as it is.
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Applies one streamed snapshot to `plan`: each field replaces its copy only once it is long
// enough to read as more than a stray token.
void merge(BMGenerativeUIPlan& plan, const BMGuidedUICardBlueprintPartial& partial) {
    // Each field has its own threshold: the headline needs at least 6 characters, the title 5, the
    // subtitle 12 and the hint 8. A snapshot headline of "Rev" leaves the previous headline in
    // place.
    if (partial.layoutHeadline && TextUnits::characterCount(*partial.layoutHeadline) >= 6) {
        plan.layoutHeadline = *partial.layoutHeadline;
    }
    // Only the first card's copy is rewritten; every other card keeps its rule-based text.
    if (!plan.widgets.empty()) {
        Card& first = plan.widgets.front();
        if (partial.primaryWidgetTitle &&
            TextUnits::characterCount(*partial.primaryWidgetTitle) > 4) {
            first.title = *partial.primaryWidgetTitle;
        }
        if (partial.primaryWidgetSubtitle &&
            TextUnits::characterCount(*partial.primaryWidgetSubtitle) > 11) {
            first.subtitle = *partial.primaryWidgetSubtitle;
        }
        if (partial.actionHint && TextUnits::characterCount(*partial.actionHint) > 7) {
            first.actionHint = *partial.actionHint;
        }
    }
    // Set even when no field passed its threshold, so any snapshot that is merged marks the plan
    // as live.
    plan.usedLiveStreamingAI = true;
}

// Model copy is kept only when it leaks nothing and cites no statute or dollar figure that the
// verified facts do not back.
bool passesChecks(const BMGenerativeUIPlan& plan, const std::string& sourceFacts) {
    // Checks the same four fields that merge can change, joined into one text.
    std::string copy = plan.layoutHeadline;
    if (!plan.widgets.empty()) {
        const Card& first = plan.widgets.front();
        copy += " " + first.title + " " + first.subtitle + " " + first.actionHint;
    }
    return BMOutputValidator::forbiddenPhrasesFound(copy, {}).empty() &&
           BMOutputValidator::unsupportedStatuteCitations(copy, sourceFacts).empty() &&
           BMOutputValidator::unsupportedDollarFigures(copy, sourceFacts).empty();
}

} // namespace

// Sent as the instructions of each new session; the length rules repeat the schema's field
// descriptions, and passesChecks enforces the number rule afterwards.
const char* const BMGenerativeUIComposer::kComposerInstructions =
    "You design ultra-concise native mobile UI copy for an educational document-prep widget.\n"
    "Rules:\n"
    "- Use ONLY verified dollar figures and facts from the supplied summary. NEVER invent numbers "
    "or statute codes.\n"
    "- Keep headlines punchy (3 to 7 words), subtitles 1 clear sentence, and action hints under "
    "14 words.";

// Sends the seed amounts in promptNumber form, the deadline or "None", and the first card's kind,
// title and subtitle as the base copy to refine. With no cards, only the seed lines are sent.
std::string BMGenerativeUIComposer::composerPrompt(const WidgetSeedInput& seed,
                                                   const BMGenerativeUIPlan& plan) {
    std::string prompt = "Domain: " + seed.domainLabel + "\n";
    prompt +=
        std::string("Is Benign / Fair Document: ") + (seed.isBenign ? "true" : "false") + "\n";
    prompt += "Baseline USD: " + promptNumber(seed.baselineUSD) +
              " | Disputed USD: " + promptNumber(seed.disputedUSD) +
              " | Monthly USD: " + promptNumber(seed.monthlyUSD) + "\n";
    prompt += "Deadline: " + seed.deadlineText.value_or("None") + "\n";
    if (!plan.widgets.empty()) {
        const Card& first = plan.widgets.front();
        prompt += "Primary Widget Kind: " + std::string(rawValue(first.kind)) + "\n";
        prompt += "Base Title: " + first.title + "\n";
        prompt += "Base Subtitle: " + first.subtitle;
    }
    return prompt;
}

namespace {

// Hands plans to the caller's handler one at a time, and never after composePlan has returned:
// the stream may still be winding down on its own thread when the time limit has passed.
class Publisher {
public:
    explicit Publisher(BMGenerativeUIComposer::UpdateHandler handler)
        : m_handler(std::move(handler)) {}

    // Records what was shown so that finish can skip a repeat. Nothing is recorded after closing,
    // or when there is no handler.
    void publish(const BMGenerativeUIPlan& plan) {
        std::scoped_lock guard(m_lock);
        if (!m_closed && m_handler) {
            m_handler(plan.layoutHeadline, plan.widgets, plan.usedLiveStreamingAI);
            m_lastPublished = plan;
        }
    }

    // Publishes `plan` (when `always` is false: unless it is what the caller last saw), then
    // lets nothing through any more. So the last update always equals the returned plan, and
    // partial copy from a stream that failed or ran out of time is withdrawn rather than left
    // on screen.
    void finish(const BMGenerativeUIPlan& plan, bool always) {
        std::scoped_lock guard(m_lock);
        // When always is false and the last published plan equals `plan`, the handler is not
        // called again.
        if (!m_closed && m_handler && (always || m_lastPublished != plan)) {
            m_handler(plan.layoutHeadline, plan.widgets, plan.usedLiveStreamingAI);
        }
        // Closes even when nothing was sent, so any publish still arriving from the stream thread
        // is dropped.
        m_closed = true;
    }

private:
    // Guards the handler call, m_closed and m_lastPublished together, because publish can run on
    // the stream thread while finish runs on the caller's thread.
    std::mutex m_lock;
    bool m_closed = false;
    // Empty until a publish reaches a handler; finish compares it with the plan's equality
    // operator.
    std::optional<BMGenerativeUIPlan> m_lastPublished;
    BMGenerativeUIComposer::UpdateHandler m_handler;
};

BMGuidedUICardBlueprintPartial blueprintPartial(const std::string& objectJson) {
    BMGuidedUICardBlueprintPartial partial;
    // Parses without throwing. Text that is not a JSON object, such as a snapshot that fails to
    // parse, yields an empty partial; merge then changes nothing but the live flag.
    Json object = Json::parse(objectJson, nullptr, false);
    if (object.is_object()) {
        from_json(object, partial);
    }
    return partial;
}

// The stream child of the race: nothing when the stream fails, otherwise the merged plan, or
// the deterministic plan when the merged copy fails the checks.
std::optional<BMGenerativeUIPlan>
streamPlan(const std::shared_ptr<LanguageModel>& model, const std::string& prompt,
           const BMGenerativeUIPlan& base, const std::string& sourceFacts,
           const std::shared_ptr<Publisher>& publisher, std::stop_token stop) {
    std::unique_ptr<LanguageModelSession> session =
        model->makeSession({}, BMGenerativeUIComposer::kComposerInstructions);
    BMGenerativeUIPlan merged = base;
    GenerationOptions options;
    options.includeSchemaInPrompt = true;
    // Each snapshot is merged into the running copy and published before the final text arrives.
    // An empty result means the stream failed, and streamPlan then returns nothing.
    std::optional<std::string> complete = session->streamResponse(
        prompt, BMGuidedUICardBlueprint::generationSchema(),
        [&](const std::string& partialJson) {
            merge(merged, blueprintPartial(partialJson));
            publisher->publish(merged);
        },
        options, stop);
    if (!complete) {
        return std::nullopt;
    }
    merge(merged, blueprintPartial(*complete));
    // Failed checks fall back to the rule-based plan. That still counts as a race result, so
    // finish publishes it unconditionally and replaces any partial model copy on screen.
    if (!passesChecks(merged, sourceFacts)) {
        return base;
    }
    return merged;
}

} // namespace

BMGenerativeUIPlan BMGenerativeUIComposer::composePlan(const WidgetSeedInput& seed,
                                                       const UpdateHandler& onUpdate,
                                                       const ComposeOptions& options) {
    // The rule-based plan is shown before any model work, so the caller has cards even if the
    // model never answers.
    const BMGenerativeUIPlan base = deterministicPlan(seed);
    auto publisher = std::make_shared<Publisher>(onUpdate);
    publisher->publish(base);
    // A model given in the options takes precedence over the platform's on-device model.
    std::shared_ptr<LanguageModel> model =
        options.model ? options.model : ModelServices::onDeviceModel();
    // With no cards there is nothing to rewrite. This path, like a missing or unavailable model,
    // returns the rule-based plan; finish does not resend it, because the handler already received
    // it.
    if (base.widgets.empty() || !model || !model->isAvailable()) {
        publisher->finish(base, false);
        return base;
    }
    std::optional<BMGenerativeUIPlan> result;
    try {
        // The lambda holds the model, prompt, plan, facts and publisher by value, so the stream
        // can keep running after this call returns. The stop token lets the deadline ask the
        // stream to end.
        result = withBrindlemarIntelligenceDeadline(
            options.timeLimit, [model, prompt = composerPrompt(seed, base), base,
                                facts = seed.sourceFacts, publisher](std::stop_token stop) {
                return streamPlan(model, prompt, base, facts, publisher, stop);
            });
    } catch (...) {
        result.reset(); // the time limit passed, or the model failed: the deterministic plan
    }
    // A plan from the race (the model's, or the deterministic one after failed checks) is
    // published as the final word; after a timeout or stream error the deterministic plan
    // stands and is shown again only if partial copy replaced it meanwhile.
    const BMGenerativeUIPlan kept = result.value_or(base);
    // always is true whenever the race produced a plan, so even a plan equal to the last snapshot
    // is sent again as the closing update.
    publisher->finish(kept, result.has_value());
    return kept;
}
