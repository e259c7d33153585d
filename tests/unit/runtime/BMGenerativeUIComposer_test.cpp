/*
 * Tests BMGenerativeUIComposer at two levels. deterministicPlan maps a seed (domain, benign flag,
 * disputed, baseline and monthly amounts, and an optional deadline) to a headline and a list of
 * widget cards with fixed IDs, copy and metrics. composePlan first publishes that plan through an
 * UpdateHandler, then streams a card blueprint from a FakeLanguageModel, merging accepted partial
 * copy into the headline and first card and publishing each step. Rejected copy or an expired time
 * limit ends with the deterministic plan published again and returned. When the model is
 * unavailable, not needed or its stream fails, that plan is the only publication.
 */
#include "fakes/FakeLanguageModel.h"
#include "runtime/BMGenerativeUIComposer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Seed = BMGenerativeUIComposer::WidgetSeedInput;
using Kind = BMAdaptiveWidgetKind;

// Sets only the fields the plan rules are tested on; every other seed field, such as sourceFacts,
// keeps its default.
Seed seed(std::string domain, double disputed, double baseline, double monthly,
          std::optional<std::string> deadline = std::nullopt, bool benign = false) {
    Seed s;
    s.domainLabel = std::move(domain);
    s.isBenign = benign;
    s.disputedUSD = disputed;
    s.baselineUSD = baseline;
    s.monthlyUSD = monthly;
    s.deadlineText = std::move(deadline);
    return s;
}

// Card IDs in order, the form most expectations compare.
std::vector<std::string> ids(const BMGenerativeUIPlan& plan) {
    std::vector<std::string> result;
    for (const BMAdaptiveWidgetCard& card : plan.widgets) {
        result.push_back(card.id);
    }
    return result;
}

TEST(BMGenerativeUIComposer, BenignDocumentGetsOneAllClearCard) {
    // Benign with a baseline of 2500: one all-clear card reports it as protected value, written
    // $2,500, with a primary value of 0.
    BMGenerativeUIPlan withDeposit =
        BMGenerativeUIComposer::deterministicPlan(seed("Lease", 0, 2500, 0, "Today", true));
    // A benign document gets this headline, not the domain label.
    EXPECT_EQ(withDeposit.layoutHeadline, "Clean Terms Confirmation View");
    EXPECT_FALSE(withDeposit.usedLiveStreamingAI);
    ASSERT_EQ(withDeposit.widgets.size(), 1u);
    const BMAdaptiveWidgetCard& card = withDeposit.widgets[0];
    EXPECT_EQ(card.id, "all-clear");
    EXPECT_EQ(card.kind, Kind::allClearBanner);
    EXPECT_EQ(card.subtitle,
              "Verified protective terms covering $2,500 with zero high-risk traps detected.");
    EXPECT_EQ(card.baselineMetricLabel, "Protected Value");
    EXPECT_EQ(card.baselineMetricValue, 2500);
    EXPECT_EQ(card.primaryMetricValue, 0);

    // Benign with a baseline of 0: the disputed and monthly amounts add no card or metric, and the
    // subtitle uses wording without a figure.
    BMGenerativeUIPlan plain =
        BMGenerativeUIComposer::deterministicPlan(seed("Lease", 900, 0, 49, "Oct 1", true));
    ASSERT_EQ(plain.widgets.size(), 1u);
    EXPECT_EQ(plain.widgets[0].subtitle,
              "Verified protective wording with no obvious traps—save a dated copy for your "
              "records.");
    EXPECT_FALSE(plain.widgets[0].baselineMetricLabel.has_value());
    EXPECT_FALSE(plain.widgets[0].baselineMetricValue.has_value());
}

TEST(BMGenerativeUIComposer, CardsFollowTheAmountsDomainAndDeadline) {
    struct Case {
        const char* name;
        Seed seed;
        std::vector<std::string> ids;
    };
    // Rules traced from the cases: disputed above baseline gives an overrun card, and disputed at
    // or below a nonzero baseline gives exposure, each followed by a settlement slider. A monthly
    // amount gives an annualized card, plus a slider only once disputed reaches 100 (99.99 gets
    // none). A domain naming employment, in any case, gives a pro-rata slider. A deadline card is
    // added unless its text is empty or exactly "Today", or three cards are already present.
    const Case cases[] = {
        {"overrun", seed("Auto Repair", 1250, 1000, 0), {"overrun-diff", "settlement-slider"}},
        {"exposure", seed("Deposit", 500, 2000, 0), {"exposure-meter", "settlement-slider"}},
        {"equal amounts are exposure",
         seed("Deposit", 800, 800, 0),
         {"exposure-meter", "settlement-slider"}},
        {"monthly alone", seed("Gym", 0, 0, 49), {"annualized-meter"}},
        {"monthly with a small claim", seed("Gym", 99.99, 0, 49), {"annualized-meter"}},
        {"monthly with a claim of 100",
         seed("Gym", 100, 0, 49),
         {"annualized-meter", "settlement-slider"}},
        {"employment claim", seed("Employment Clawback", 5000, 0, 0), {"prorata-slider"}},
        {"severance without amounts",
         seed("SEVERANCE terms", 0, 0, 0, "Friday"),
         {"deadline-card"}},
        {"deadline Today", seed("Notice", 0, 0, 0, "Today"), {}},
        {"empty deadline", seed("Notice", 0, 0, 0, ""), {}},
        {"deadline today in lower case", seed("Notice", 0, 0, 0, "today"), {"deadline-card"}},
        {"three cards push the deadline out",
         seed("Billing", 1250, 1000, 49, "30 days"),
         {"overrun-diff", "annualized-meter", "settlement-slider"}},
        {"nothing at all", seed("General", 0, 0, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMGenerativeUIPlan plan = BMGenerativeUIComposer::deterministicPlan(c.seed);
        EXPECT_EQ(ids(plan), c.ids);
        // Every non-benign plan, even one with no cards, is headed by the domain label and a fixed
        // suffix.
        EXPECT_EQ(plan.layoutHeadline, c.seed.domainLabel + " · Interactive Toolkit");
    }
}

TEST(BMGenerativeUIComposer, CardCopyNamesTheFigures) {
    BMGenerativeUIPlan overrun =
        BMGenerativeUIComposer::deterministicPlan(seed("Auto Repair", 1250, 1000, 0));
    const BMAdaptiveWidgetCard& diff = overrun.widgets.at(0);
    EXPECT_EQ(diff.kind, Kind::overrunComparison);
    // 1250 − 1000 = 250, and 250 / 1000 = 25% markup; the hint names the baseline of $1,000.
    EXPECT_EQ(diff.subtitle, "Final charge exceeds original baseline by $250 (25% markup).");
    EXPECT_EQ(diff.actionHint, "Demand signed change orders for every line above $1,000.");
    EXPECT_EQ(diff.primaryMetricValue, 1250);
    EXPECT_EQ(diff.baselineMetricValue, 1000);
    const BMAdaptiveWidgetCard& settlement = overrun.widgets.at(1);
    EXPECT_EQ(settlement.subtitle, "Slide your target reduction % to model a clean settlement "
                                   "counter on $1,250.");
    // The settlement slider runs from 0 to 100 percent and starts at the full waiver.
    EXPECT_EQ(settlement.sliderMin, 0);
    EXPECT_EQ(settlement.sliderMax, 100);
    EXPECT_EQ(settlement.sliderDefault, 100);
    EXPECT_EQ(settlement.sliderUnit, "% waiver");

    // 500 / 2000 = 25%, stated beside both amounts.
    EXPECT_EQ(BMGenerativeUIComposer::deterministicPlan(seed("Deposit", 500, 2000, 0))
                  .widgets.at(0)
                  .subtitle,
              "$500 contested (25% of $2,000).");

    const BMAdaptiveWidgetCard annual =
        BMGenerativeUIComposer::deterministicPlan(seed("Gym", 0, 0, 49.5)).widgets.at(0);
    // 49.5 × 12 = 594: the monthly figure keeps its cents as $49.50, while the whole yearly total
    // is written without them.
    EXPECT_EQ(annual.subtitle, "$49.50/month locks in $594/year if not cancelled in writing.");
    EXPECT_EQ(annual.primaryMetricValue, 594);
    EXPECT_EQ(annual.baselineMetricValue, 49.5);

    // Lower-case "employment" still selects the pro-rata slider; with disputed at 0, its subtitle
    // names the baseline of $5,000.
    const BMAdaptiveWidgetCard prorata =
        BMGenerativeUIComposer::deterministicPlan(seed("employment offer", 0, 5000, 0))
            .widgets.at(0);
    EXPECT_EQ(prorata.subtitle,
              "Slide months completed to calculate a fair pro-rated counter-offer on $5,000.");
    // Months run from 1 to 12, starting at 6.
    EXPECT_EQ(prorata.sliderMin, 1);
    EXPECT_EQ(prorata.sliderMax, 12);
    EXPECT_EQ(prorata.sliderDefault, 6);
    EXPECT_EQ(prorata.sliderUnit, "months");

    const BMAdaptiveWidgetCard deadline =
        BMGenerativeUIComposer::deterministicPlan(seed("Notice", 0, 0, 0, "within 10 days"))
            .widgets.at(0);
    EXPECT_EQ(deadline.subtitle, "Key timing spotted: within 10 days. Send written notice before "
                                 "this clock expires.");
    EXPECT_EQ(deadline.primaryMetricLabel, "within 10 days");
    // The deadline text becomes the label, and the value is fixed at 1.
    EXPECT_EQ(deadline.primaryMetricValue, 1);
}

TEST(BMGenerativeUIComposer, PlanJsonOmitsAbsentFieldsAndRoundTrips) {
    BMGenerativeUIPlan plan =
        BMGenerativeUIComposer::deterministicPlan(seed("Gym", 150, 0, 49, "Oct 1"));
    Json json = plan;
    // Kinds serialize in snake_case; the annualized card of this plan carries exposure_meter.
    EXPECT_EQ(json["widgets"][0]["kind"], "exposure_meter");
    EXPECT_EQ(json["widgets"][1]["kind"], "interactive_slider");
    // Unset optional fields are left out, not written as null.
    EXPECT_FALSE(json["widgets"][1].contains("baselineMetricLabel"));
    // The full dump fixes the key order and writes primaryMetricValue as the double 1.0.
    EXPECT_EQ(
        json["widgets"][2].dump(),
        R"({"id":"deadline-card","kind":"deadline_countdown","title":"Action Cutoff Window",)"
        R"("subtitle":"Key timing spotted: Oct 1. Send written notice before this clock )"
        R"(expires.","primaryMetricLabel":"Oct 1","primaryMetricValue":1.0,)"
        R"("actionHint":"Tap Alert in the Deadline Radar below to schedule a 2-day reminder."})");
    EXPECT_EQ(json.get<BMGenerativeUIPlan>(), plan);
    // An unknown kind name makes the conversion throw instead of picking a default.
    EXPECT_THROW(Json::parse(R"({"layoutHeadline":"x","widgets":[{"id":"a","kind":"gauge"}],)"
                             R"("usedLiveStreamingAI":false})")
                     .get<BMGenerativeUIPlan>(),
                 std::exception);
}

// Records every plan the composer publishes.
struct Updates {
    // Guards plans, since the handler may be called from the stream while the test reads.
    std::mutex lock;
    std::vector<BMGenerativeUIPlan> plans;

    BMGenerativeUIComposer::UpdateHandler handler() {
        // Captures this, so the Updates object must outlive every call the composer makes to the
        // handler.
        return [this](const std::string& headline, const std::vector<BMAdaptiveWidgetCard>& widgets,
                      bool live) {
            std::scoped_lock guard(lock);
            plans.push_back({headline, widgets, live});
        };
    }
    std::vector<BMGenerativeUIPlan> all() {
        // Returns a copy taken under the lock, so callers can index it while publications
        // continue.
        std::scoped_lock guard(lock);
        return plans;
    }
};

class ComposePlanTest : public ::testing::Test {
protected:
    // sourceFacts holds both amounts and the date. The copy checks accept a blueprint built on
    // these figures and reject an invented $9,999.
    ComposePlanTest() {
        overrun = seed("Auto Repair", 1250, 1000, 0, "Oct 1");
        overrun.sourceFacts = "Estimate $1,000. Final bill $1,250. Pay by Oct 1.";
    }

    BMGenerativeUIPlan compose(std::chrono::milliseconds limit = 2s) {
        BMGenerativeUIComposer::ComposeOptions options;
        options.model = model;
        options.timeLimit = limit;
        // Uses the fixture's fake model and a default limit of 2 s, publishing into updates.
        return BMGenerativeUIComposer::composePlan(overrun, updates.handler(), options);
    }

    void stream(std::vector<std::string> partials, std::optional<std::string> result,
                std::chrono::milliseconds delay = 0ms) {
        // Scripts the fake's reply: partial JSON snapshots in order, then the final result, with
        // nullopt standing for a stream error, and an optional delay before the result.
        FakeLanguageModel::Reply reply;
        reply.partials = std::move(partials);
        reply.result = std::move(result);
        reply.delay = delay;
        model->setReply(reply);
    }

    Seed overrun;
    std::shared_ptr<FakeLanguageModel> model = std::make_shared<FakeLanguageModel>();
    Updates updates;
};

// A complete blueprint whose figures $250, $1,250 and $1,000 all fit the overrun seed, so it
// passes the checks.
const char* const kBlueprint =
    R"({"layoutHeadline":"Repair Bill Overrun Check","primaryWidgetTitle":"Final Bill Up $250",)"
    R"("primaryWidgetSubtitle":"The final bill of $1,250 tops the $1,000 estimate.",)"
    R"("actionHint":"Ask for signed change orders."})";

TEST_F(ComposePlanTest, StreamedCopyIsMergedPublishedAndKept) {
    stream(
        {R"({"layoutHeadline":"Rep"})", R"({"layoutHeadline":"Repair Bill"})",
         R"({"layoutHeadline":"Repair Bill Overrun Check","primaryWidgetTitle":"Fina"})",
         R"({"layoutHeadline":"Repair Bill Overrun Check","primaryWidgetTitle":"Final Bill Up $250"})"},
        kBlueprint);
    // The deterministic plan is both the first publication and the fallback that results are
    // compared against.
    const BMGenerativeUIPlan base = BMGenerativeUIComposer::deterministicPlan(overrun);

    BMGenerativeUIPlan plan = compose();

    EXPECT_TRUE(plan.usedLiveStreamingAI);
    EXPECT_EQ(plan.layoutHeadline, "Repair Bill Overrun Check");
    EXPECT_EQ(plan.widgets[0].title, "Final Bill Up $250");
    EXPECT_EQ(plan.widgets[0].subtitle, "The final bill of $1,250 tops the $1,000 estimate.");
    EXPECT_EQ(plan.widgets[0].actionHint, "Ask for signed change orders.");
    EXPECT_EQ(plan.widgets[0].id, "overrun-diff");
    // Only the headline and the first card take model copy; that card keeps its ID, and the slider
    // card is untouched.
    EXPECT_EQ(plan.widgets[1], base.widgets[1]);

    auto published = updates.all();
    // Six publications: the base plan, one for each partial, then the final merged plan.
    ASSERT_EQ(published.size(), 6u);
    EXPECT_EQ(published[0], base);
    // Too short to take yet: the base headline stays, but the plan counts as model-touched.
    EXPECT_EQ(published[1].layoutHeadline, base.layoutHeadline);
    EXPECT_TRUE(published[1].usedLiveStreamingAI);
    EXPECT_EQ(published[2].layoutHeadline, "Repair Bill");
    // The truncated title "Fina" is also held back, so the base title stays until the full one
    // arrives.
    EXPECT_EQ(published[3].widgets[0].title, base.widgets[0].title);
    EXPECT_EQ(published[4].widgets[0].title, "Final Bill Up $250");
    // The last publication is exactly the returned plan.
    EXPECT_EQ(published[5], plan);

    auto requests = model->requests();
    ASSERT_EQ(requests.size(), 1u);
    // One streamed request, with the blueprint schema in the prompt and no tools.
    EXPECT_TRUE(requests[0].streamed);
    EXPECT_TRUE(requests[0].options.includeSchemaInPrompt);
    EXPECT_TRUE(requests[0].toolNames.empty());
    EXPECT_EQ(requests[0].schema, BMGuidedUICardBlueprint::generationSchema());
    EXPECT_EQ(requests[0].instructions, BMGenerativeUIComposer::kComposerInstructions);
    // The prompt states the amounts with one decimal, the first card's kind in snake_case, and
    // that card's base title and subtitle.
    EXPECT_EQ(requests[0].prompt,
              "Domain: Auto Repair\nIs Benign / Fair Document: false\n"
              "Baseline USD: 1000.0 | Disputed USD: 1250.0 | Monthly USD: 0.0\n"
              "Deadline: Oct 1\nPrimary Widget Kind: overrun_comparison\n"
              "Base Title: Estimate vs. Final Bill Overrun\n"
              "Base Subtitle: Final charge exceeds original baseline by $250 (25% markup).");
}

TEST_F(ComposePlanTest, CopyThatFailsTheChecksIsDiscardedWhole) {
    struct Case {
        const char* name;
        const char* blueprint;
    };
    // Each blueprint breaks one check: a dollar figure not in the facts, text about model
    // internals, or a statute the facts never cite.
    const Case cases[] = {
        {"invented dollar figure",
         R"({"layoutHeadline":"Repair Bill Overrun","primaryWidgetTitle":"You Owe $9,999",)"
         R"("primaryWidgetSubtitle":"Pay the shop right now please.","actionHint":"Pay today in full."})"},
        {"model internals",
         R"({"layoutHeadline":"As an AI I checked","primaryWidgetTitle":"Final Bill Review",)"
         R"("primaryWidgetSubtitle":"The final bill tops the estimate.","actionHint":"Ask for change orders."})"},
        {"statute not in the facts",
         R"({"layoutHeadline":"Repair Bill Overrun","primaryWidgetTitle":"Final Bill Review",)"
         R"("primaryWidgetSubtitle":"Under Cal. Civ. Code § 9884.9 you may refuse.",)"
         R"("actionHint":"Ask for change orders."})"},
    };
    const BMGenerativeUIPlan base = BMGenerativeUIComposer::deterministicPlan(overrun);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the record so the count below covers this case only.
        updates.plans.clear();
        stream({c.blueprint}, c.blueprint);
        // A rejected final blueprint discards all model copy, even the parts that would pass,
        // which leaves the base plan.
        EXPECT_EQ(compose(), base);
        // The partial copy was shown, and the deterministic plan replaces it at the end.
        auto published = updates.all();
        // Three publications: the base plan, the single partial, then the base plan again.
        ASSERT_EQ(published.size(), 3u);
        EXPECT_TRUE(published[1].usedLiveStreamingAI);
        EXPECT_EQ(published[2], base);
    }
}

TEST_F(ComposePlanTest, DeterministicPlanStandsWhenTheModelCannotHelp) {
    struct Case {
        const char* name;
        bool available;
        Seed seed;
        std::optional<std::string> result;
        int sessions;
    };
    Seed nothing = seed("General", 0, 0, 0);
    // A plan with no cards and an unavailable model never open a session. Only the stream error
    // reaches the model, and its failure still leaves the base plan.
    const Case cases[] = {
        {"no cards", true, nothing, kBlueprint, 0},
        {"model unavailable", false, overrun, kBlueprint, 0},
        {"stream error", true, overrun, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fake and Updates, so the counts start from zero.
        auto fake = std::make_shared<FakeLanguageModel>(c.available);
        FakeLanguageModel::Reply reply;
        reply.result = c.result;
        fake->setReply(reply);
        Updates seen;
        BMGenerativeUIComposer::ComposeOptions options;
        options.model = fake;
        BMGenerativeUIPlan plan =
            BMGenerativeUIComposer::composePlan(c.seed, seen.handler(), options);
        EXPECT_EQ(plan, BMGenerativeUIComposer::deterministicPlan(c.seed));
        EXPECT_EQ(fake->sessionCount(), c.sessions);
        // Nothing but the deterministic plan was shown, once.
        EXPECT_EQ(seen.all(), std::vector<BMGenerativeUIPlan>{plan});
    }
}

TEST_F(ComposePlanTest, TimeLimitWithdrawsPartialCopyAndSilencesTheStream) {
    // The partial is delivered, but the result is delayed by 5 s, far past the 250 ms limit.
    stream({R"({"layoutHeadline":"Repair Bill Overrun Check"})"}, kBlueprint, 5s);
    const BMGenerativeUIPlan base = BMGenerativeUIComposer::deterministicPlan(overrun);

    const auto started = Clock::now();
    BMGenerativeUIPlan plan = compose(250ms);
    const auto elapsed = Clock::now() - started;

    EXPECT_EQ(plan, base);
    // The bounds leave room for scheduling slack; returning well under 5 s shows that composePlan
    // does not wait for the stream.
    EXPECT_GE(elapsed, 240ms);
    EXPECT_LT(elapsed, 1500ms);
    // The partial copy that was shown is withdrawn, and the stopped stream reaches the handler
    // no more.
    const std::size_t publishedAtReturn = updates.all().size();
    ASSERT_EQ(publishedAtReturn, 3u);
    EXPECT_EQ(updates.all()[1].layoutHeadline, "Repair Bill Overrun Check");
    EXPECT_EQ(updates.all()[2], base);
    const auto waitStarted = Clock::now();
    // Polls for up to 5 s until the fake marks the request finished, so the stopped flag and count
    // below reflect the stream's end.
    while (!(model->requests().at(0).finished) && Clock::now() - waitStarted < 5s) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(model->requests().at(0).stopped);
    EXPECT_EQ(updates.all().size(), publishedAtReturn);
}

} // namespace
