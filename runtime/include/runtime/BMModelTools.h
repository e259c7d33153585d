#pragma once

#include "platform/GenerationSchema.h"
#include "platform/LanguageModelTool.h"
#include "runtime/Json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The deterministic helpers offered to the language model as tools during schema-guided
// generation. The model proposes a call; it runs here and its text goes back to the model.
// Arguments come from model output: a missing or mistyped field reads as 0 or empty text, so a
// call never fails. Each tool is stateless apart from what it was built with and is safe to call
// from any thread.

// "calculateFinancialMath": exact deltas, annualised monthly costs and lease APR.
class BMFinancialMathTool : public LanguageModelTool {
public:
    struct Arguments {
        double baselineUSD = 0;
        double revisedUSD = 0;
        double monthlyRateUSD = 0;
        double leaseMoneyFactor = 0;

        static GenerationSchema schema();
        static Arguments fromJson(const Json& j);
    };

    std::string name() const override { return "calculateFinancialMath"; }
    std::string description() const override;
    GenerationSchema parameters() const override { return Arguments::schema(); }
    std::string call(std::string_view argumentsJson) override;
    std::string call(const Arguments& arguments) const;
};

// "calculateDeadlineCutoff": a calendar cutoff from an anchor date and a day window.
class BMDeadlineCalculatorTool : public LanguageModelTool {
public:
    struct Arguments {
        std::string startDateString;
        int64_t daysToAdd = 0;

        static GenerationSchema schema();
        static Arguments fromJson(const Json& j);
    };

    std::string name() const override { return "calculateDeadlineCutoff"; }
    std::string description() const override;
    GenerationSchema parameters() const override { return Arguments::schema(); }
    std::string call(std::string_view argumentsJson) override;
    std::string call(const Arguments& arguments) const;
};

// "lookupSourceQuote": verbatim quotes with "Page N" markers from the pages it was built with.
class BMQuoteLookupTool : public LanguageModelTool {
public:
    struct Arguments {
        std::string query;

        static GenerationSchema schema();
        static Arguments fromJson(const Json& j);
    };

    // `pages`: the document's page texts, page 1 first.
    explicit BMQuoteLookupTool(std::vector<std::string> pages) : m_pages(std::move(pages)) {}

    std::string name() const override { return "lookupSourceQuote"; }
    std::string description() const override;
    GenerationSchema parameters() const override { return Arguments::schema(); }
    std::string call(std::string_view argumentsJson) override;
    // At most about 650 characters of evidence, or "No matching verbatim text found in supplied
    // pages." when there is none.
    std::string call(const Arguments& arguments) const;

    const std::vector<std::string>& pages() const { return m_pages; }

private:
    std::vector<std::string> m_pages;
};
