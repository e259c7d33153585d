/*
 * Serializes a generation receipt to JSON and back. The optional failure reason, first-response
 * time and prompt token count are written only when set; on reading, a missing or null value
 * leaves them unset. Every other field is required, and at() throws when its key is missing.
 */
#include "runtime/BrindlemarGenerationReceipt.h"

#include "runtime/BrindlemarDecodingError.h"

Json BrindlemarGenerationReceipt::toJson() const {
    Json j = Json::object();
    j["identity"] = identity;
    j["tier"] = tier;
    j["completionSource"] = completionSource;
    if (failureReason) {
        j["failureReason"] = *failureReason;
    }
    j["startedAt"] = startedAt;
    j["completedAt"] = completedAt;
    if (firstResponseMilliseconds) {
        j["firstResponseMilliseconds"] = *firstResponseMilliseconds;
    }
    if (promptTokenCount) {
        j["promptTokenCount"] = *promptTokenCount;
    }
    j["tokenCountSource"] = tokenCountSource;
    j["contextWasTrimmed"] = contextWasTrimmed;
    j["firstValueCompleted"] = firstValueCompleted;
    return j;
}

BrindlemarGenerationReceipt BrindlemarGenerationReceipt::fromJson(const Json& j) {
    // The identity is decoded first because the receipt is constructed from it; the remaining
    // fields are assigned afterwards.
    BrindlemarGenerationReceipt receipt(j.at("identity").get<BrindlemarPromptIdentity>());
    receipt.tier = j.at("tier").get<BrindlemarIntelligenceTier>();
    receipt.completionSource =
        j.at("completionSource").get<BrindlemarIntelligenceCompletionSource>();
    if (j.contains("failureReason") && !j["failureReason"].is_null()) {
        receipt.failureReason = j["failureReason"].get<BrindlemarIntelligenceFailureReason>();
    }
    receipt.startedAt = j.at("startedAt").get<BMTime>();
    receipt.completedAt = j.at("completedAt").get<BMTime>();
    if (j.contains("firstResponseMilliseconds") && !j["firstResponseMilliseconds"].is_null()) {
        receipt.firstResponseMilliseconds =
            BrindlemarDecoding::integer(j, "firstResponseMilliseconds");
    }
    if (j.contains("promptTokenCount") && !j["promptTokenCount"].is_null()) {
        receipt.promptTokenCount = BrindlemarDecoding::integer(j, "promptTokenCount");
    }
    receipt.tokenCountSource = j.at("tokenCountSource").get<BrindlemarTokenCountSource>();
    receipt.contextWasTrimmed = j.at("contextWasTrimmed").get<bool>();
    receipt.firstValueCompleted = j.at("firstValueCompleted").get<bool>();
    return receipt;
}
