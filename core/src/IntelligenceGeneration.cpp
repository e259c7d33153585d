/*
 * Supplies the shared tool list: a fresh financial-math tool and a deadline-calculator tool on
 * each call.
 */
#include "IntelligenceGeneration.h"

#include "runtime/BMModelTools.h"

namespace IntelligenceGeneration {

std::vector<std::shared_ptr<LanguageModelTool>> calculatorTools() {
    return {std::make_shared<BMFinancialMathTool>(), std::make_shared<BMDeadlineCalculatorTool>()};
}

} // namespace IntelligenceGeneration
