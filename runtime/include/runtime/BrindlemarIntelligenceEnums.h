#pragma once

#include "runtime/BrindlemarRawValueEnum.h"

#include <array>
#include <string_view>
#include <utility>

// The shared vocabulary of model requests: which tier ran, why an attempt failed, how its
// result was obtained, where a token count came from, and what the model may cause.

enum class BrindlemarIntelligenceTier { fallback, compact, standard, extended };

enum class BrindlemarIntelligenceFailureReason {
    modelUnavailable,            // no usable model
    appleIntelligenceDisabled,   // the platform's model features are switched off by the user
    deviceIneligible,            // the device cannot run the model
    modelPreparing,              // the model is still being prepared
    contextOverflow,             // the prompt exceeded the context window
    concurrentRequest,           // another request was running on the session
    toolFailure,                 // a tool call failed
    decodingFailure,             // the structured output could not be decoded
    validationFailure,           // the output failed validation
    safetyRefusal,               // the model or its guardrails refused
    unsupportedLanguageOrLocale, // the language or locale is not supported
    cancellation,                // the caller cancelled
    timeout,                     // the deadline passed
    unexpected,                  // anything else
};

enum class BrindlemarIntelligenceCompletionSource {
    generated,
    deterministicFallback,
    refused,
    recoverableFailure,
    cancelled,
};

enum class BrindlemarTokenCountSource {
    framework, // counted by the model framework
    estimated, // the bytes/4 estimate of the context packer
    unavailable,
};

enum class BrindlemarAgentEffectPolicy {
    proposalOnly,        // the model may only propose
    readOnlyTools,       // it may call tools that read
    reviewedSideEffects, // side effects only after the user reviewed them
};

template <> struct BrindlemarRawValues<BrindlemarIntelligenceTier> {
    using E = BrindlemarIntelligenceTier;
    static constexpr std::string_view typeName = "BrindlemarIntelligenceTier";
    static constexpr std::array<std::pair<E, std::string_view>, 4> cases{{
        {E::fallback, "fallback"},
        {E::compact, "compact"},
        {E::standard, "standard"},
        {E::extended, "extended"},
    }};
};

template <> struct BrindlemarRawValues<BrindlemarIntelligenceFailureReason> {
    using E = BrindlemarIntelligenceFailureReason;
    static constexpr std::string_view typeName = "BrindlemarIntelligenceFailureReason";
    static constexpr std::array<std::pair<E, std::string_view>, 14> cases{{
        {E::modelUnavailable, "modelUnavailable"},
        {E::appleIntelligenceDisabled, "appleIntelligenceDisabled"},
        {E::deviceIneligible, "deviceIneligible"},
        {E::modelPreparing, "modelPreparing"},
        {E::contextOverflow, "contextOverflow"},
        {E::concurrentRequest, "concurrentRequest"},
        {E::toolFailure, "toolFailure"},
        {E::decodingFailure, "decodingFailure"},
        {E::validationFailure, "validationFailure"},
        {E::safetyRefusal, "safetyRefusal"},
        {E::unsupportedLanguageOrLocale, "unsupportedLanguageOrLocale"},
        {E::cancellation, "cancellation"},
        {E::timeout, "timeout"},
        {E::unexpected, "unexpected"},
    }};
};

template <> struct BrindlemarRawValues<BrindlemarIntelligenceCompletionSource> {
    using E = BrindlemarIntelligenceCompletionSource;
    static constexpr std::string_view typeName = "BrindlemarIntelligenceCompletionSource";
    static constexpr std::array<std::pair<E, std::string_view>, 5> cases{{
        {E::generated, "generated"},
        {E::deterministicFallback, "deterministicFallback"},
        {E::refused, "refused"},
        {E::recoverableFailure, "recoverableFailure"},
        {E::cancelled, "cancelled"},
    }};
};

template <> struct BrindlemarRawValues<BrindlemarTokenCountSource> {
    using E = BrindlemarTokenCountSource;
    static constexpr std::string_view typeName = "BrindlemarTokenCountSource";
    static constexpr std::array<std::pair<E, std::string_view>, 3> cases{{
        {E::framework, "framework"},
        {E::estimated, "estimated"},
        {E::unavailable, "unavailable"},
    }};
};

template <> struct BrindlemarRawValues<BrindlemarAgentEffectPolicy> {
    using E = BrindlemarAgentEffectPolicy;
    static constexpr std::string_view typeName = "BrindlemarAgentEffectPolicy";
    static constexpr std::array<std::pair<E, std::string_view>, 3> cases{{
        {E::proposalOnly, "proposalOnly"},
        {E::readOnlyTools, "readOnlyTools"},
        {E::reviewedSideEffects, "reviewedSideEffects"},
    }};
};
