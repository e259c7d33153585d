/*
 * Builds the page brief: a headline, up to three takeaways, citations tied to page blocks, and a
 * widget plan. verifiedBrief tries the on-device model first and keeps only takeaways whose dollar
 * figures appear in the page. When that fails it falls back to deterministicBrief, which assembles
 * takeaways from the snapshot's detected amounts, deadlines, tables and blocks. Model quotes
 * become citations only when they are found verbatim in the page text, and each is widened to the
 * page block that holds it; otherwise fallbackCitations ranks blocks against fixed
 * money-and-deadline terms. widgetSeed reads risk terms, amounts and a monthly figure to seed the
 * widget plan used on either path.
 */
#include "core/SecureBrowserIntelligence.h"

#include "IntelligenceGeneration.h"
#include "PageQuoteIndex.h"
#include "platform/ModelServices.h"
#include "runtime/BMCurrencyFormat.h"
#include "runtime/BMHybridRetriever.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/BrindlemarContextPacker.h"
#include "runtime/IcuRegex.h"
#include "runtime/TextUnits.h"

#include <algorithm>
#include <charconv>
#include <unicode/utf8.h>

namespace SecureBrowserIntelligence {

namespace {

// Passed to the model as its instructions; verifiedBrief enforces the grounding they ask for again
// through the dollar-figure and verbatim checks.
constexpr std::string_view kBriefInstructions =
    "You are Brindlemar Secure Browser's private on-device analyst.\n"
    "Summarize ONLY verified facts and exact dollar/date figures present in the page content.\n"
    "Never invent prices, dates, or external assumptions. Copy verbatimQuotes word-for-word.";
// A fixed retrieval query for ranking blocks when the model's quotes cannot be verified or no
// model ran.
constexpr std::string_view kFallbackCitationQuery =
    "total fee price deadline notice section payment agreement key summary";
constexpr std::string_view kEmptyPageHeadline = "Open any webpage to analyze";
constexpr std::string_view kEmptyPageTakeaway =
    "Navigate to any article, portal, pricing page, or contract to distill verified insights "
    "locally.";
// These are matched as substrings of the page lowered by riskSearchText, so each term must stay
// lower-case ASCII to be found.
constexpr std::string_view kRiskTerms[] = {"auto-renew", "liquidation fee", "surcharge",
                                           "shortened", "penalty"};

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += parts[i];
    }
    return text;
}

// Whether the text is only white space and line breaks; stops at the first other character
// instead of trimming a whole page.
bool isBlank(std::string_view text) {
    // A byte sequence that is not valid UTF-8 decodes to a negative value and counts as content,
    // so such text is never blank.
    std::size_t i = 0;
    while (i < text.size()) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, text.size(), c);
        if (c < 0 || !TextUnits::isWhitespaceOrNewline(static_cast<char32_t>(c))) {
            return false;
        }
    }
    return true;
}

// The page text lower-cased for the risk terms. They are plain ASCII words, and no character
// outside ASCII lower-cases into an ASCII letter sequence that could complete one (the Kelvin
// sign gives "k", which no term holds; dotted capital I gives "i" plus a combining dot), so
// lower-casing ASCII letters alone finds exactly what full lower-casing finds, without a pass
// of ICU over a whole page.
std::string riskSearchText(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

// Shown when the page has no text; the seed is labelled general and benign and carries no amounts,
// deadline or source facts.
VerifiedPageBrief emptyPageBrief() {
    BMGenerativeUIComposer::WidgetSeedInput seed;
    seed.domainLabel = "general";
    seed.isBenign = true;
    VerifiedPageBrief brief;
    brief.headline = std::string(kEmptyPageHeadline);
    brief.takeaways = {std::string(kEmptyPageTakeaway)};
    brief.uiPlan = BMGenerativeUIComposer::deterministicPlan(seed);
    return brief;
}

std::string briefPrompt(const PageDistillSnapshot& snapshot) {
    // The title segment is marked required and the page body high priority; the packed segments
    // are joined with a blank line.
    const BrindlemarContextBudget budget(4096, 1500, 700);
    std::vector<BrindlemarContextSegment> segments{
        BrindlemarContextSegment("title", BrindlemarContextPriority::required, "Page Title",
                                 snapshot.title + " (" + snapshot.host + ")"),
        BrindlemarContextSegment("body", BrindlemarContextPriority::high, "Sanitized Page Content",
                                 snapshot.cleanText),
    };
    return BrindlemarContextPacker::pack(segments, budget, "\n\n").renderedPrompt;
}

// Generation failure, refusal, an unavailable model and an expired deadline all come back as
// nullopt.
std::optional<GuidedBrowserPageBrief> generatedBrief(std::string prompt,
                                                     std::chrono::milliseconds deadline) {
    return IntelligenceGeneration::generate<GuidedBrowserPageBrief>(std::string(kBriefInstructions),
                                                                    std::move(prompt), deadline);
}

} // namespace

// Blank page text gets the placeholder brief before any other work is done. The deterministic
// brief is returned with the same widget plan when the model is not allowed, when generation
// yields nothing, or when no takeaway survives the check.
VerifiedPageBrief verifiedBrief(const PageDistillSnapshot& snapshot, bool allowOnDeviceModel,
                                std::chrono::milliseconds deadline) {
    if (isBlank(snapshot.cleanText)) {
        return emptyPageBrief();
    }
    BMGenerativeUIPlan uiPlan = widgetSeed(snapshot);
    // Whether the model is there is asked inside the runner's deadline race: a model server
    // that is slow to say so must not delay the brief past the deadline.
    if (!allowOnDeviceModel) {
        return deterministicBrief(snapshot, std::move(uiPlan));
    }
    std::optional<GuidedBrowserPageBrief> generated =
        generatedBrief(briefPrompt(snapshot), deadline);
    if (!generated) {
        return deterministicBrief(snapshot, std::move(uiPlan));
    }
    std::vector<std::string> grounded;
    for (const std::string& takeaway : generated->takeaways) {
        // A takeaway is kept only when it names no dollar figure that is missing from the page
        // text; the others are dropped, not corrected.
        if (BMOutputValidator::unsupportedDollarFigures(takeaway, snapshot.cleanText).empty()) {
            grounded.push_back(takeaway);
        }
    }
    if (grounded.empty()) {
        return deterministicBrief(snapshot, std::move(uiPlan));
    }
    // The cap applies after filtering, so up to three grounded takeaways remain even when earlier
    // ones were dropped.
    grounded.resize(std::min<std::size_t>(grounded.size(), 3));

    VerifiedPageBrief brief;
    brief.headline = generated->headline;
    brief.takeaways = std::move(grounded);
    brief.citations = verifiedCitations(generated->verbatimQuotes, snapshot, std::nullopt);
    // When none of the model's quotes can be verified, ranked page blocks stand in as citations.
    if (brief.citations.empty()) {
        brief.citations = fallbackCitations(snapshot, std::nullopt);
    }
    brief.uiPlan = std::move(uiPlan);
    brief.neutralizedPromptInjections = snapshot.neutralizedPromptInjections;
    brief.usedOnDeviceModel = true;
    return brief;
}

// Amounts are sorted ascending: for detected amounts 50, 1200 and 300, largest is 1200 and the
// baseline is 300. A single amount is both, and no amounts give 0. The page counts as benign only
// with no risk term and no monthly figure, and the largest amount is reported as disputed only
// when a risk term appears.
BMGenerativeUIPlan widgetSeed(const PageDistillSnapshot& snapshot) {
    const std::string text = riskSearchText(snapshot.cleanText);
    std::vector<double> amounts = snapshot.detectedDollarAmounts;
    std::sort(amounts.begin(), amounts.end());
    const double monthly = monthlyAmount(snapshot.cleanText);
    const double largest = amounts.empty() ? 0 : amounts.back();
    const double second = amounts.size() >= 2 ? amounts[amounts.size() - 2] : largest;
    const bool hasRisk =
        std::any_of(std::begin(kRiskTerms), std::end(kRiskTerms),
                    [&](std::string_view term) { return text.find(term) != std::string::npos; });

    BMGenerativeUIComposer::WidgetSeedInput seed;
    seed.domainLabel = snapshot.title;
    seed.isBenign = !hasRisk && monthly == 0;
    seed.disputedUSD = hasRisk ? largest : 0;
    seed.baselineUSD = second;
    seed.monthlyUSD = monthly;
    // Only the first detected deadline seeds the plan.
    if (!snapshot.detectedDeadlines.empty()) {
        seed.deadlineText = snapshot.detectedDeadlines.front();
    }
    seed.sourceFacts = snapshot.cleanText;
    return BMGenerativeUIComposer::deterministicPlan(seed);
}

// Returns 0 when nothing matches or the captured digits do not parse as a number. Commas are
// removed before parsing, so "$1,200.00 per month" reads as 1200.
double monthlyAmount(std::string_view text) {
    // The amount is read with the same syntax as every other dollar figure, so "$1200/month"
    // counts as well as "$1,200/month".
    static const IcuRegex pattern("\\$\\s?((?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d{2})?)\\s*"
                                  "(?:/\\s*mo(?:nth)?|per\\s+month|monthly)",
                                  UREGEX_CASE_INSENSITIVE);
    const icu::UnicodeString input = TextUnits::toUnicode(text);
    std::string digits;
    pattern.forEachMatch(input, [&](const IcuRegex::Match& match) {
        // digits keeps the amount group of the match most recently handed to the callback.
        if (match.hasGroup(1)) {
            digits = TextUnits::toUtf8(match.group(1));
        }
        return false;
    });
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return 0;
    }
    return value;
}

// Makes a citation for each quote that, once trimmed, has at least 12 characters and passes the
// verbatim check. The quote is matched case-insensitively against the blocks, taking the first
// block that contains it or that it contains. The citation then quotes that block in full with its
// id; with no such block, the trimmed quote is kept without a block id. Citations follow the order
// of the quotes, and duplicates are not merged.
std::vector<VerifiedDOMCitation> verifiedCitations(const std::vector<std::string>& quotes,
                                                   const PageDistillSnapshot& snapshot,
                                                   const std::optional<std::string>& tabID) {
    std::vector<VerifiedDOMCitation> citations;
    PageQuoteIndex page(snapshot.cleanText);
    std::vector<std::string> lowercasedBlocks;
    for (const std::string& quote : quotes) {
        std::string trimmed = TextUnits::trim(quote);
        if (TextUnits::characterCount(trimmed) < 12 || !page.isVerbatim(trimmed)) {
            continue;
        }
        // Blocks are lower-cased once, and only after a quote has passed, so a reply with no
        // verified quote skips this work.
        if (lowercasedBlocks.empty()) {
            for (const DistilledDOMBlock& block : snapshot.blocks) {
                lowercasedBlocks.push_back(TextUnits::lowercased(block.text));
            }
        }
        const std::string needle = TextUnits::lowercased(trimmed);
        const DistilledDOMBlock* found = nullptr;
        for (std::size_t i = 0; i < snapshot.blocks.size() && !found; ++i) {
            const std::string& text = lowercasedBlocks[i];
            // An empty block is skipped because it would be found inside every quote.
            if (!text.empty() && (text.find(needle) != std::string::npos ||
                                  needle.find(text) != std::string::npos)) {
                found = &snapshot.blocks[i];
            }
        }
        VerifiedDOMCitation citation;
        citation.tabID = tabID;
        citation.tabTitle = snapshot.title;
        if (found) {
            citation.blockID = found->blockID;
            citation.quote = found->text;
        } else {
            citation.quote = trimmed;
        }
        citation.isVerifiedVerbatim = true;
        citations.push_back(std::move(citation));
    }
    return citations;
}

// Blocks that contain a dollar sign get a 1.5 ranking bonus, and at most three blocks are chosen.
// hit.index points into snapshot.blocks because texts is built from it in the same order. When
// ranking returns nothing, the first two blocks are used, and a snapshot without blocks gives no
// citations.
std::vector<VerifiedDOMCitation> fallbackCitations(const PageDistillSnapshot& snapshot,
                                                   const std::optional<std::string>& tabID) {
    std::vector<std::string> texts;
    std::vector<double> bonuses;
    texts.reserve(snapshot.blocks.size());
    bonuses.reserve(snapshot.blocks.size());
    for (const DistilledDOMBlock& block : snapshot.blocks) {
        texts.push_back(block.text);
        bonuses.push_back(block.text.find('$') != std::string::npos ? 1.5 : 0.0);
    }
    std::vector<const DistilledDOMBlock*> chosen;
    for (const BMHybridRetriever::ScoredText& hit : BMHybridRetriever::rankTexts(
             kFallbackCitationQuery, texts, bonuses, BMHybridRetriever::domainKeywordGroups(), 3,
             ModelServices::sentenceEmbedding().get())) {
        chosen.push_back(&snapshot.blocks[hit.index]);
    }
    if (chosen.empty()) {
        for (std::size_t i = 0; i < snapshot.blocks.size() && i < 2; ++i) {
            chosen.push_back(&snapshot.blocks[i]);
        }
    }
    std::vector<VerifiedDOMCitation> citations;
    PageQuoteIndex page(snapshot.cleanText);
    for (const DistilledDOMBlock* block : chosen) {
        VerifiedDOMCitation citation;
        citation.tabID = tabID;
        citation.tabTitle = snapshot.title;
        citation.blockID = block->blockID;
        citation.quote = block->text;
        // The flag records whether the block text is actually found in cleanText rather than being
        // set to true.
        citation.isVerifiedVerbatim = page.isVerbatim(block->text);
        citations.push_back(std::move(citation));
    }
    return citations;
}

// Builds takeaways in this order: up to three detected amounts in detected order, up to three
// deadlines, a table summary, then texts of non-h1 blocks with at least 28 characters until three
// lines exist. A word-count line is used only when none of these applies. The headline is the page
// title, and the citations are always the ranked fallback blocks.
VerifiedPageBrief deterministicBrief(const PageDistillSnapshot& snapshot,
                                     BMGenerativeUIPlan uiPlan) {
    std::vector<std::string> lines;
    if (!snapshot.detectedDollarAmounts.empty()) {
        std::vector<std::string> amounts;
        for (std::size_t i = 0; i < snapshot.detectedDollarAmounts.size() && i < 3; ++i) {
            amounts.push_back(BMCurrencyFormat::formatDollars(snapshot.detectedDollarAmounts[i]));
        }
        lines.push_back("Key amounts detected on page: " + joined(amounts, ", ") + ".");
    }
    if (!snapshot.detectedDeadlines.empty()) {
        std::vector<std::string> deadlines(snapshot.detectedDeadlines.begin(),
                                           snapshot.detectedDeadlines.begin() +
                                               static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                   snapshot.detectedDeadlines.size(), 3)));
        lines.push_back("Time windows & dates referenced: " + joined(deadlines, " \u00B7 ") + ".");
    }
    if (!snapshot.tables.empty()) {
        std::size_t rows = 0;
        for (const ExtractedWebTable& table : snapshot.tables) {
            rows += table.rows.size();
        }
        lines.push_back(std::to_string(snapshot.tables.size()) + " structured table(s) (" +
                        std::to_string(rows) + " rows) ready for 1-click CSV or Markdown export.");
    }
    for (const DistilledDOMBlock& block : snapshot.blocks) {
        // The test comes before a line is added, so blocks only fill the list up to three lines.
        if (lines.size() > 2) {
            break;
        }
        if (block.tag != "h1" && TextUnits::characterCount(block.text) >= 28) {
            lines.push_back(block.text);
        }
    }
    if (lines.empty()) {
        lines.push_back("Distilled " + std::to_string(snapshot.wordCount) +
                        " words with zero external network calls.");
    }
    lines.resize(std::min<std::size_t>(lines.size(), 3));

    VerifiedPageBrief brief;
    brief.headline = snapshot.title;
    brief.takeaways = std::move(lines);
    brief.citations = fallbackCitations(snapshot, std::nullopt);
    brief.uiPlan = std::move(uiPlan);
    brief.neutralizedPromptInjections = snapshot.neutralizedPromptInjections;
    brief.usedOnDeviceModel = false;
    return brief;
}

} // namespace SecureBrowserIntelligence
