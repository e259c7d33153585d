// Multi-tab answering: passages from every readable tab, ranked against the question, a
// Verified Math line, and a model answer that is kept only when its dollar figures are backed
// by the tabs' text.
#include "IntelligenceGeneration.h"
#include "PageQuoteIndex.h"
#include "core/SecureBrowserIntelligence.h"
#include "platform/ModelServices.h"
#include "runtime/BMDeterministicCalculators.h"
#include "runtime/BMHybridRetriever.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/IcuRegex.h"
#include "runtime/TextUnits.h"

#include <cmath>

namespace SecureBrowserIntelligence {

namespace {

// Sent as the instruction text to the generator; the prompt built in answer supplies the Open Tab
// Passages and Verified Math that it refers to.
constexpr std::string_view kAnswerInstructions =
    "Answer the user's question concisely using ONLY the supplied Open Tab Passages and Verified "
    "Math.\nNever invent figures or external facts.";
// Returned when the trimmed question is empty or no tab has clean text; citations and the math
// line stay unset then.
constexpr std::string_view kNoInputAnswer =
    "Open at least one page with readable text to ask a question.";

// One retrievable passage: a text block, or a table row prefixed with its table's title.
struct IndexedBlock {
    // Points into the contexts given to answer, as does tabTitle, so passages must not outlive
    // that vector.
    const std::string* tabID;
    const std::string* tabTitle;
    // Left empty for table rows, so citations taken from a row carry no block ID.
    std::optional<std::string> blockID;
    std::string text;
};

// Passages follow tab order, with each tab's blocks before its table rows; answer relies on this
// order when ranking returns nothing and it takes the first four.
std::vector<IndexedBlock> indexPassages(const std::vector<const TabIntelligenceContext*>& tabs) {
    std::vector<IndexedBlock> passages;
    for (const TabIntelligenceContext* tab : tabs) {
        const PageDistillSnapshot& snapshot = tab->snapshot;
        for (const DistilledDOMBlock& block : snapshot.blocks) {
            passages.push_back({&tab->tabID, &snapshot.title, block.blockID, block.text});
        }
        for (const ExtractedWebTable& table : snapshot.tables) {
            for (const std::vector<std::string>& row : table.rows) {
                std::string cells;
                for (std::size_t i = 0; i < row.size(); ++i) {
                    if (i > 0) {
                        cells += " \u2014 ";
                    }
                    cells += row[i];
                }
                // Short rows are dropped: ["AB","12"] joins to "AB — 12", 7 characters, and is
                // skipped.
                if (TextUnits::characterCount(cells) < 8) {
                    continue;
                }
                passages.push_back(
                    {&tab->tabID, &snapshot.title, std::nullopt, table.title + ": " + cells});
            }
        }
    }
    return passages;
}

// A dollar sign adds 1.2 and a day count adds 0.8, so "Refund $50 within 30 days" gets 2.0 and
// "Refund within 30 days" gets 0.8.
double passageBonus(const IndexedBlock& passage) {
    static const IcuRegex dayWindow("\\b\\d+\\s+days?\\b");
    double bonus = passage.text.find('$') != std::string::npos ? 1.2 : 0.0;
    // A pattern that hits its time limit only loses this part of the bonus.
    if (dayWindow.find(passage.text).value_or(false)) {
        bonus += 0.8;
    }
    return bonus;
}

// Starts at 0, so a tab with no detected amounts, or only non-positive ones, yields 0, which
// verifiedMath treats as "no amount".
double largestAmount(const PageDistillSnapshot& snapshot) {
    double largest = 0;
    for (double amount : snapshot.detectedDollarAmounts) {
        largest = std::max(largest, amount);
    }
    return largest;
}

} // namespace

// Prefers a comparison of the first two tabs' largest amounts; otherwise gives a monthly-only
// summary when the joined text yields a positive monthly amount, else no math line.
std::optional<std::string> verifiedMath(const std::vector<TabIntelligenceContext>& readableTabs,
                                        std::string_view allText) {
    const double monthly = monthlyAmount(allText);
    if (readableTabs.size() >= 2) {
        // Only tabs 0 and 1 are compared; if either has no amount the comparison is skipped.
        const double a = largestAmount(readableTabs[0].snapshot);
        const double b = largestAmount(readableTabs[1].snapshot);
        // Compared in whole cents: in binary floating point 100.01 - 100 exceeds 0.01, and
        // amounts a cent apart would be shown as a "+$0.01" delta instead of counting as equal.
        if (a > 0 && b > 0 && std::llround(std::abs(a - b) * 100) > 1) {
            return BMDeterministicCalculators::financialSummary(a, b, monthly, 0);
        }
    }
    if (monthly > 0) {
        return BMDeterministicCalculators::financialSummary(0, 0, monthly, 0);
    }
    return std::nullopt;
}

// Filters readable tabs, ranks their passages, builds the math line and up to three citations,
// then either keeps a validated model answer or builds a fallback from the top passages.
MultiTabAnswer answer(std::string_view question,
                      const std::vector<TabIntelligenceContext>& contexts, bool allowOnDeviceModel,
                      std::chrono::milliseconds deadline) {
    MultiTabAnswer result;
    result.question = TextUnits::trim(question);

    std::vector<const TabIntelligenceContext*> readable;
    for (const TabIntelligenceContext& context : contexts) {
        if (!context.snapshot.cleanText.empty()) {
            readable.push_back(&context);
        }
    }
    if (result.question.empty() || readable.empty()) {
        result.answer = std::string(kNoInputAnswer);
        return result;
    }

    const std::vector<IndexedBlock> passages = indexPassages(readable);
    std::vector<std::string> texts;
    std::vector<double> bonuses;
    texts.reserve(passages.size());
    bonuses.reserve(passages.size());
    for (const IndexedBlock& passage : passages) {
        // The tab title is prefixed so a question naming a page can match its passages; texts and
        // bonuses share passages' indexes, which is why hit.index can index passages.
        texts.push_back(*passage.tabTitle + " " + passage.text);
        bonuses.push_back(passageBonus(passage));
    }
    std::vector<const IndexedBlock*> ranked;
    for (const BMHybridRetriever::ScoredText& hit : BMHybridRetriever::rankTexts(
             result.question, texts, bonuses, BMHybridRetriever::domainKeywordGroups(), 6,
             ModelServices::sentenceEmbedding().get())) {
        ranked.push_back(&passages[hit.index]);
    }
    // When ranking yields no hit, the first four passages in index order are used instead; ranked
    // stays empty only if the readable tabs produced no passages at all.
    if (ranked.empty()) {
        for (std::size_t i = 0; i < passages.size() && i < 4; ++i) {
            ranked.push_back(&passages[i]);
        }
    }

    // The joined clean text of every readable tab feeds the monthly amount, the verbatim check and
    // the dollar-figure validation.
    std::string allText;
    std::vector<TabIntelligenceContext> readableTabs;
    for (std::size_t i = 0; i < readable.size(); ++i) {
        if (i > 0) {
            allText += "\n\n";
        }
        allText += readable[i]->snapshot.cleanText;
    }
    // Only the first two readable tabs take part in the comparison.
    for (std::size_t i = 0; i < readable.size() && i < 2; ++i) {
        readableTabs.push_back(*readable[i]);
    }
    result.mathCheck = verifiedMath(readableTabs, allText);

    // A quote counts as verbatim if it appears anywhere in the joined text of all readable tabs,
    // not only in its own tab.
    PageQuoteIndex tabsText(allText);
    for (std::size_t i = 0; i < ranked.size() && i < 3; ++i) {
        VerifiedDOMCitation citation;
        citation.tabID = *ranked[i]->tabID;
        citation.tabTitle = *ranked[i]->tabTitle;
        citation.blockID = ranked[i]->blockID;
        citation.quote = ranked[i]->text;
        citation.isVerifiedVerbatim = tabsText.isVerbatim(ranked[i]->text);
        result.citations.push_back(std::move(citation));
    }

    // The runner finds out whether the model is there within the deadline (see verifiedBrief).
    if (allowOnDeviceModel) {
        // The prompt carries every ranked passage, not only the three cited.
        std::string passagesText;
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            if (i > 0) {
                passagesText += '\n';
            }
            passagesText += "[Tab: " + *ranked[i]->tabTitle + "] " + ranked[i]->text;
        }
        std::string prompt = "Question: " + result.question + "\n";
        if (result.mathCheck) {
            prompt += "Verified Math: " + *result.mathCheck + "\n";
        }
        prompt += "\nRelevant Open Tab Passages:\n" + passagesText;
        std::optional<GuidedMultiTabResponse> generated =
            IntelligenceGeneration::generate<GuidedMultiTabResponse>(
                std::string(kAnswerInstructions), std::move(prompt), deadline);
        // The model answer is kept only if every dollar figure in it is found in the tabs' text;
        // otherwise control falls through to the fallback and usedOnDeviceModel stays false.
        if (generated &&
            BMOutputValidator::unsupportedDollarFigures(generated->answer, allText).empty()) {
            result.answer = generated->answer;
            result.usedOnDeviceModel = true;
            return result;
        }
    }

    // The fallback is the math line, if any, then the top two passages tagged with their tab
    // titles: "<math>. [Tab A] text [Tab B] text". With no math and no passages the answer is
    // empty.
    std::string fallback;
    for (std::size_t i = 0; i < ranked.size() && i < 2; ++i) {
        if (i > 0) {
            fallback += ' ';
        }
        fallback += "[" + *ranked[i]->tabTitle + "] " + ranked[i]->text;
    }
    result.answer = result.mathCheck ? *result.mathCheck + ". " + fallback : fallback;
    return result;
}

} // namespace SecureBrowserIntelligence
