/*
 * Defines three model-callable tools: financial math, deadline arithmetic and verbatim quote
 * lookup. Each tool has an argument schema, a description and two call overloads. The string
 * overload parses the model's JSON leniently into Arguments and forwards it to the typed overload.
 * The typed overload delegates to deterministic calculators or to the hybrid retriever. Missing or
 * mistyped fields become 0 or empty instead of errors.
 */
#include "runtime/BMModelTools.h"

#include "runtime/BMDeterministicCalculators.h"
#include "runtime/BMHybridRetriever.h"

#include <cmath>
#include <limits>

namespace {

// The quote tool keeps its answer small so the model's context is not flooded.
constexpr int64_t kQuoteEvidenceCharacters = 650;

// Model output is data: anything that is not a JSON object reads as no arguments at all.
Json parseArguments(std::string_view argumentsJson) {
    // With exceptions off, malformed JSON parses to a non-object value, which the next line
    // replaces with an empty object.
    Json parsed = Json::parse(argumentsJson, nullptr, /*allow_exceptions=*/false);
    return parsed.is_object() ? parsed : Json::object();
}

double numberField(const Json& j, const char* key) {
    auto found = j.find(key);
    // Only a JSON number counts; a numeric string such as "30" reads as 0.0.
    return found != j.end() && found->is_number() ? found->get<double>() : 0.0;
}

std::string textField(const Json& j, const char* key) {
    auto found = j.find(key);
    return found != j.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A whole number; a whole-valued fraction (30.0) counts, anything else reads as 0.
int64_t integerField(const Json& j, const char* key) {
    auto found = j.find(key);
    if (found == j.end() || !found->is_number()) {
        return 0;
    }
    // An unsigned value above the int64_t maximum is clamped to that maximum instead of wrapping.
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        return value > uint64_t(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(value);
    }
    if (found->is_number_integer()) {
        return found->get<int64_t>();
    }
    const double value = found->get<double>();
    // Beyond ±2^53 a double is whole anyway, and such a window is refused as out of range.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15) {
        return static_cast<int64_t>(value);
    }
    return 0;
}

} // namespace

GenerationSchema BMFinancialMathTool::Arguments::schema() {
    return {"Arguments",
            {{"baselineUSD", GenerationFieldType::number,
              "Baseline estimate, deposit, or contract value in USD (0 if none)."},
             {"revisedUSD", GenerationFieldType::number,
              "Final bill, fee, or disputed amount in USD (0 if none)."},
             {"monthlyRateUSD", GenerationFieldType::number,
              "Recurring monthly charge in USD to annualize x12 (0 if none)."},
             {"leaseMoneyFactor", GenerationFieldType::number,
              "Optional car lease money factor to convert to APR x2400 (0 if none)."}}};
}

// Arguments are read in the same order as the struct fields: baseline, revised, monthly rate,
// money factor.
BMFinancialMathTool::Arguments BMFinancialMathTool::Arguments::fromJson(const Json& j) {
    return {numberField(j, "baselineUSD"), numberField(j, "revisedUSD"),
            numberField(j, "monthlyRateUSD"), numberField(j, "leaseMoneyFactor")};
}

std::string BMFinancialMathTool::description() const {
    return "Computes exact dollar deltas, markup percentages, annualized monthly costs (x12), "
           "and lease money-factor APR (x2400).";
}

// Lenient parsing means any malformed input still reaches the calculator, as all-zero arguments.
std::string BMFinancialMathTool::call(std::string_view argumentsJson) {
    return call(Arguments::fromJson(parseArguments(argumentsJson)));
}

std::string BMFinancialMathTool::call(const Arguments& arguments) const {
    return BMDeterministicCalculators::financialSummary(arguments.baselineUSD, arguments.revisedUSD,
                                                        arguments.monthlyRateUSD,
                                                        arguments.leaseMoneyFactor);
}

GenerationSchema BMDeadlineCalculatorTool::Arguments::schema() {
    return {"Arguments",
            {{"startDateString", GenerationFieldType::string,
              "Anchor date string from the document, e.g. '09/18/2026' or '2026-10-14'."},
             {"daysToAdd", GenerationFieldType::integer,
              "Number of days in the notice, appeal, or payment window."}}};
}

BMDeadlineCalculatorTool::Arguments BMDeadlineCalculatorTool::Arguments::fromJson(const Json& j) {
    // Because daysToAdd goes through integerField, a fractional day count such as 2.5 reads as 0.
    return {textField(j, "startDateString"), integerField(j, "daysToAdd")};
}

std::string BMDeadlineCalculatorTool::description() const {
    return "Computes an exact calendar cutoff date by adding a day window to a notice or "
           "document date.";
}

std::string BMDeadlineCalculatorTool::call(std::string_view argumentsJson) {
    return call(Arguments::fromJson(parseArguments(argumentsJson)));
}

std::string BMDeadlineCalculatorTool::call(const Arguments& arguments) const {
    return BMDeterministicCalculators::deadlineCutoff(arguments.startDateString,
                                                      arguments.daysToAdd);
}

GenerationSchema BMQuoteLookupTool::Arguments::schema() {
    return {"Arguments",
            {{"query", GenerationFieldType::string,
              "Keywords or topic to look up verbatim in the supplied pages."}}};
}

BMQuoteLookupTool::Arguments BMQuoteLookupTool::Arguments::fromJson(const Json& j) {
    return {textField(j, "query")};
}

std::string BMQuoteLookupTool::description() const {
    return "Searches the user's supplied document pages and returns exact verbatim quotes with "
           "Page N markers.";
}

std::string BMQuoteLookupTool::call(std::string_view argumentsJson) {
    return call(Arguments::fromJson(parseArguments(argumentsJson)));
}

std::string BMQuoteLookupTool::call(const Arguments& arguments) const {
    // Pages that fit within 650 characters come back whole; otherwise only the best chunks are
    // returned.
    std::string evidence =
        BMHybridRetriever::sourceEvidence(m_pages, arguments.query, kQuoteEvidenceCharacters);
    // Evidence is empty when every page is blank or no chunk scores above the ranking floor.
    if (evidence.empty()) {
        return "No matching verbatim text found in supplied pages.";
    }
    return evidence;
}
