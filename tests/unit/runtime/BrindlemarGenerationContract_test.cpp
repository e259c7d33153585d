/*
 * Tests the value types of a generation contract: prompt identity, context budget, agent feature
 * profile, generation receipt and the shared string enums. Each type validates at construction,
 * throwing BrindlemarIntelligenceContractError with a kind and, for missing fields, the field
 * name. Decoding from Json runs the same checks and reports failures as BrindlemarDecodingError
 * with a type-specific message prefix, while an absent key surfaces as Json::exception. Json
 * encoding keeps declaration order, and the profile also has a length-prefixed fingerprint.
 */
#include "runtime/BrindlemarAgentFeatureProfile.h"
#include "runtime/BrindlemarContextBudget.h"
#include "runtime/BrindlemarDecodingError.h"
#include "runtime/BrindlemarGenerationReceipt.h"
#include "runtime/BrindlemarIntelligenceContractError.h"
#include "runtime/BrindlemarIntelligenceEnums.h"
#include "runtime/BrindlemarPromptIdentity.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using Kind = BrindlemarIntelligenceContractError::Kind;

// Fields are feature, prompt version, schema version, evaluator and model track, matching the keys
// in the encoded JSON below.
BrindlemarPromptIdentity briefIdentity() {
    return BrindlemarPromptIdentity("brief", "p3", "s2", "grounding-v1", "on-device");
}

// Runs `body`, expecting a decoding error whose message is exactly `message`.
void expectDecodingError(const std::function<void()>& body, const std::string& message) {
    // Only BrindlemarDecodingError is caught; any other exception escapes and fails the test, and
    // a body that returns normally is recorded as a failure.
    try {
        body();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const BrindlemarDecodingError& error) {
        EXPECT_EQ(error.what(), message);
    }
}

// Trimming removes spaces, tabs, newlines, CR LF and the no-break space alike.
TEST(BrindlemarPromptIdentity, TrimsEveryField) {
    BrindlemarPromptIdentity identity(" brief\n", "\tp3", "s2 ", "\u00A0eval", "track\r\n");
    EXPECT_EQ(identity.featureID(), "brief");
    EXPECT_EQ(identity.promptVersion(), "p3");
    EXPECT_EQ(identity.schemaVersion(), "s2");
    EXPECT_EQ(identity.evaluatorID(), "eval");
    EXPECT_EQ(identity.modelTrack(), "track");
}

// Fields are checked in constructor order and the first blank one is reported, so with both prompt
// version and evaluator empty the error names promptVersion. A field of only spaces or a newline
// counts as empty after trimming.
TEST(BrindlemarPromptIdentity, RejectsTheFirstEmptyFieldInOrder) {
    struct Case {
        const char* name;
        const char* fields[5];
        const char* missing;
    };
    const Case cases[] = {
        {"feature empty", {"", "p", "s", "e", "m"}, "featureID"},
        {"prompt blank", {"f", "  ", "s", "e", "m"}, "promptVersion"},
        {"schema only blanks", {"f", "p", "   ", "e", "m"}, "schemaVersion"},
        {"evaluator newline", {"f", "p", "s", "\n", "m"}, "evaluatorID"},
        {"model empty", {"f", "p", "s", "e", ""}, "modelTrack"},
        {"two empty: first reported", {"f", "", "s", "", "m"}, "promptVersion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            BrindlemarPromptIdentity(c.fields[0], c.fields[1], c.fields[2], c.fields[3],
                                     c.fields[4]);
            ADD_FAILURE() << "accepted";
        } catch (const BrindlemarIntelligenceContractError& error) {
            EXPECT_EQ(error, BrindlemarIntelligenceContractError::missingField(c.missing));
            EXPECT_EQ(error.kind(), Kind::missingField);
            EXPECT_EQ(error.fieldName(), c.missing);
        }
    }
}

// Decoding validates like the constructor: a blank schemaVersion gives a decoding error whose
// message embeds missingField("schemaVersion"). An absent key fails in the JSON library before
// validation.
TEST(BrindlemarPromptIdentity, JsonRoundTripAndDecodingValidates) {
    const BrindlemarPromptIdentity identity = briefIdentity();
    const Json j = identity;
    EXPECT_EQ(j.dump(), R"({"featureID":"brief","promptVersion":"p3","schemaVersion":"s2",)"
                        R"("evaluatorID":"grounding-v1","modelTrack":"on-device"})");
    EXPECT_EQ(j.get<BrindlemarPromptIdentity>(), identity);

    Json blank = j;
    blank["schemaVersion"] = "   ";
    expectDecodingError([&] { (void)blank.get<BrindlemarPromptIdentity>(); },
                        "Invalid prompt identity: missingField(\"schemaVersion\")");

    Json missing = j;
    missing.erase("modelTrack");
    EXPECT_THROW((void)missing.get<BrindlemarPromptIdentity>(), Json::exception);
}

// The window and prompt target must be positive and the reserve not negative. Target plus reserve
// may reach the window but not pass it (700 + 300 = 1,000 is allowed). Three INT64_MAX values must
// be reported as exceeding the window instead of wrapping. The zero-window case passes 1 + 1,
// which also exceeds 0, yet expects invalidContextWindow, so the window is checked before the sum.
TEST(BrindlemarContextBudget, ValidatesAtConstruction) {
    struct Case {
        const char* name;
        int64_t window, prompt, reserve;
        std::optional<Kind> error;
    };
    const Case cases[] = {
        {"brief budget", 4096, 1500, 700, std::nullopt},
        {"exactly fills the window", 1000, 700, 300, std::nullopt},
        {"sum exceeds the window", 1000, 800, 300, Kind::budgetExceedsContextWindow},
        {"zero prompt share", 1000, 0, 10, Kind::invalidTargetPromptTokens},
        {"zero window", 0, 1, 1, Kind::invalidContextWindow},
        {"negative reserve", 1000, 10, -1, Kind::invalidResponseReserveTokens},
        {"sum overflows", INT64_MAX, INT64_MAX, INT64_MAX, Kind::budgetExceedsContextWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            BrindlemarContextBudget budget(c.window, c.prompt, c.reserve);
            EXPECT_FALSE(c.error.has_value());
            EXPECT_EQ(budget.targetPromptTokens(), c.prompt);
        } catch (const BrindlemarIntelligenceContractError& error) {
            ASSERT_TRUE(c.error.has_value()) << error.what();
            EXPECT_EQ(error.kind(), *c.error);
        }
    }
}

// Decoding re-runs the budget checks and reports 800 + 300 > 1,000 under the "Invalid context
// budget" prefix.
TEST(BrindlemarContextBudget, DecodingValidates) {
    const BrindlemarContextBudget budget(4096, 1500, 700);
    const Json j = budget;
    EXPECT_EQ(
        j.dump(),
        R"({"contextWindowTokens":4096,"targetPromptTokens":1500,"responseReserveTokens":700})");
    EXPECT_EQ(j.get<BrindlemarContextBudget>(), budget);

    expectDecodingError(
        [] {
            (void)Json::parse(R"({"contextWindowTokens":1000,"targetPromptTokens":800,)"
                              R"("responseReserveTokens":300})")
                .get<BrindlemarContextBudget>();
        },
        "Invalid context budget: budgetExceedsContextWindow");
    // A fraction is not silently cut to a whole number.
    EXPECT_THROW((void)Json::parse(R"({"contextWindowTokens":1000.5,"targetPromptTokens":8,)"
                                   R"("responseReserveTokens":3})")
                     .get<BrindlemarContextBudget>(),
                 BrindlemarDecodingError);
}

// Given a valid identity and budget, the profile still checks its own fields: a deadline of 0
// seconds is rejected, and the completed-value event ID is trimmed and must not be blank.
TEST(BrindlemarAgentFeatureProfile, ValidatesDeadlineAndEventID) {
    const BrindlemarContextBudget budget(4096, 1500, 700);
    try {
        BrindlemarAgentFeatureProfile(briefIdentity(), budget, 0,
                                      BrindlemarAgentEffectPolicy::readOnlyTools, "shown");
        ADD_FAILURE() << "deadline 0 accepted";
    } catch (const BrindlemarIntelligenceContractError& error) {
        EXPECT_EQ(error.kind(), Kind::invalidDeadline);
    }
    try {
        BrindlemarAgentFeatureProfile(briefIdentity(), budget, 4,
                                      BrindlemarAgentEffectPolicy::readOnlyTools, " \n ");
        ADD_FAILURE() << "empty event accepted";
    } catch (const BrindlemarIntelligenceContractError& error) {
        EXPECT_EQ(error,
                  BrindlemarIntelligenceContractError::missingField("completedValueEventID"));
    }
    const BrindlemarAgentFeatureProfile profile(
        briefIdentity(), budget, 4, BrindlemarAgentEffectPolicy::readOnlyTools, " brief.shown ");
    EXPECT_EQ(profile.completedValueEventID(), "brief.shown");
}

// The effect policy encodes as its case name. Profile-level failures carry the profile prefix, but
// an invalid nested budget keeps the budget's own prefix, so the message names the type that
// failed. Negative deadlines and unknown policy names also fail as decoding errors.
TEST(BrindlemarAgentFeatureProfile, DecodingReportsItsOwnPrefix) {
    const BrindlemarAgentFeatureProfile profile(briefIdentity(),
                                                BrindlemarContextBudget(4096, 1500, 700), 4,
                                                BrindlemarAgentEffectPolicy::proposalOnly, "shown");
    const Json j = profile;
    EXPECT_EQ(j.get<BrindlemarAgentFeatureProfile>(), profile);
    EXPECT_EQ(j["effectPolicy"], "proposalOnly");

    Json zero = j;
    zero["deadlineSeconds"] = 0;
    expectDecodingError([&] { (void)zero.get<BrindlemarAgentFeatureProfile>(); },
                        "Invalid agent feature profile: invalidDeadline");
    Json empty = j;
    empty["completedValueEventID"] = "";
    expectDecodingError([&] { (void)empty.get<BrindlemarAgentFeatureProfile>(); },
                        "Invalid agent feature profile: missingField(\"completedValueEventID\")");
    Json badBudget = j;
    badBudget["contextBudget"]["responseReserveTokens"] = 5000;
    expectDecodingError([&] { (void)badBudget.get<BrindlemarAgentFeatureProfile>(); },
                        "Invalid context budget: budgetExceedsContextWindow");
    Json negative = j;
    negative["deadlineSeconds"] = -4;
    EXPECT_THROW((void)negative.get<BrindlemarAgentFeatureProfile>(), BrindlemarDecodingError);
    Json unknownPolicy = j;
    unknownPolicy["effectPolicy"] = "anything";
    EXPECT_THROW((void)unknownPolicy.get<BrindlemarAgentFeatureProfile>(), BrindlemarDecodingError);
}

// Each field is written as label#length=value and joined with '|', the length counted in UTF-8
// bytes: "év" is 3. Fallback and attempt entries appear although the constructor takes no such
// arguments. In the collision case the prefixes keep the feature/prompt boundary unambiguous: the
// first profile's feature entry is #12, the second's #1.
TEST(BrindlemarAgentFeatureProfile, FingerprintLengthPrefixesEveryField) {
    const BrindlemarAgentFeatureProfile profile(
        BrindlemarPromptIdentity("brief", "p3", "s2", "év", "on-device"),
        BrindlemarContextBudget(4096, 1500, 700), 4, BrindlemarAgentEffectPolicy::readOnlyTools,
        "brief.shown");
    EXPECT_EQ(fingerprint(profile),
              "feature#5=brief|prompt#2=p3|schema#2=s2|evaluator#3=év|model#9=on-device|"
              "context#4=4096|prompt-target#4=1500|response-reserve#3=700|deadline#1=4|"
              "effects#13=readOnlyTools|fallback#25=deterministic-operational|"
              "attempt#8=isolated|value#11=brief.shown");

    // A separator inside a value cannot make two profiles collide.
    const BrindlemarAgentFeatureProfile a(
        BrindlemarPromptIdentity("a|prompt#1=b", "c", "s", "e", "m"),
        BrindlemarContextBudget(10, 1, 1), 1, BrindlemarAgentEffectPolicy::proposalOnly, "v");
    const BrindlemarAgentFeatureProfile b(
        BrindlemarPromptIdentity("a", "b|prompt#1=c", "s", "e", "m"),
        BrindlemarContextBudget(10, 1, 1), 1, BrindlemarAgentEffectPolicy::proposalOnly, "v");
    EXPECT_NE(fingerprint(a), fingerprint(b));
}

// Keys follow declaration order, not assignment order: promptTokenCount precedes tokenCountSource
// although it is set after it here. Unset optional fields do not appear, while firstValueCompleted
// appears without being set. The receipt must round-trip through Json.
TEST(BrindlemarGenerationReceipt, EncodesInFieldOrderAndOmitsAbsentOptionals) {
    BrindlemarGenerationReceipt receipt(briefIdentity());
    receipt.tier = BrindlemarIntelligenceTier::compact;
    receipt.completionSource = BrindlemarIntelligenceCompletionSource::deterministicFallback;
    receipt.failureReason = BrindlemarIntelligenceFailureReason::timeout;
    // The 123 extra milliseconds appear as the .123 fraction of the encoded ISO-8601 UTC string.
    receipt.startedAt = BMTime(std::chrono::milliseconds(1'800'000'000'123));
    receipt.completedAt = receipt.startedAt + std::chrono::milliseconds(4000);
    receipt.tokenCountSource = BrindlemarTokenCountSource::estimated;
    receipt.promptTokenCount = 1480;
    receipt.contextWasTrimmed = true;

    const Json j = receipt;
    std::vector<std::string> keys;
    for (const auto& [key, value] : j.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"identity", "tier", "completionSource",
                                              "failureReason", "startedAt", "completedAt",
                                              "promptTokenCount", "tokenCountSource",
                                              "contextWasTrimmed", "firstValueCompleted"}));
    EXPECT_EQ(j["failureReason"], "timeout");
    EXPECT_EQ(j["startedAt"], "2027-01-15T08:00:00.123Z");
    EXPECT_EQ(j.get<BrindlemarGenerationReceipt>(), receipt);
}

// allCases lists each enum in declaration order, so front and back are the first and last declared
// failure reasons. Every raw value maps back to its case, matching is case-sensitive ("Compact" is
// rejected), and Json decoding of an unknown name throws BrindlemarDecodingError.
TEST(BrindlemarIntelligenceEnums, RawValuesInDeclarationOrder) {
    EXPECT_EQ(allCases<BrindlemarIntelligenceFailureReason>().size(), 14u);
    EXPECT_EQ(rawValue(allCases<BrindlemarIntelligenceFailureReason>().front()),
              "modelUnavailable");
    EXPECT_EQ(rawValue(allCases<BrindlemarIntelligenceFailureReason>().back()), "unexpected");
    EXPECT_EQ(allCases<BrindlemarIntelligenceTier>().size(), 4u);
    EXPECT_EQ(allCases<BrindlemarIntelligenceCompletionSource>().size(), 5u);
    EXPECT_EQ(allCases<BrindlemarTokenCountSource>().size(), 3u);
    EXPECT_EQ(allCases<BrindlemarAgentEffectPolicy>().size(), 3u);
    for (auto reason : allCases<BrindlemarIntelligenceFailureReason>()) {
        EXPECT_EQ(fromRawValue<BrindlemarIntelligenceFailureReason>(rawValue(reason)), reason);
    }
    EXPECT_EQ(fromRawValue<BrindlemarIntelligenceTier>("Compact"), std::nullopt);
    EXPECT_THROW((void)Json("Compact").get<BrindlemarIntelligenceTier>(), BrindlemarDecodingError);
}

} // namespace
