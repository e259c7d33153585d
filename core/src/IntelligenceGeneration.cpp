#include "IntelligenceGeneration.h"

#include "runtime/BMModelAccess.h"
#include "runtime/BMModelTools.h"

namespace IntelligenceGeneration {

bool isModelAvailable() {
    return BMModelAccess::isModelAvailable();
}

std::vector<std::shared_ptr<LanguageModelTool>> calculatorTools() {
    return {std::make_shared<BMFinancialMathTool>(), std::make_shared<BMDeadlineCalculatorTool>()};
}

} // namespace IntelligenceGeneration
