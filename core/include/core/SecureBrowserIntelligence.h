#pragma once

#include "core/GuidedIntelligenceSchemas.h"
#include "core/MultiTabAnswer.h"
#include "core/PageDistillSnapshot.h"
#include "core/VerifiedPageBrief.h"
#include "runtime/BMGenerativeUIComposer.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Page intelligence: the verified brief of one page and answers across the open tabs. Both are
// written by the on-device model when it is installed and available, and only kept when they
// survive the grounding checks (dollar figures backed by the page, quotes verbatim); otherwise,
// and whenever the model is missing, fails or is slower than the deadline, they are built
// deterministically from the page. Nothing here fails or keeps state.
//
// verifiedBrief() and answer() block the calling thread for at most the deadline plus a small
// margin while the model generates; call them off the main loop.
namespace SecureBrowserIntelligence {

// How long the model may take for a brief or an answer.
inline constexpr std::chrono::milliseconds kModelDeadline = std::chrono::seconds(4);

// The brief of `snapshot`. `deadline` exists for tests; the browser uses kModelDeadline.
VerifiedPageBrief verifiedBrief(const PageDistillSnapshot& snapshot, bool allowOnDeviceModel,
                                std::chrono::milliseconds deadline = kModelDeadline);

// The deterministic widget plan of the page.
BMGenerativeUIPlan widgetSeed(const PageDistillSnapshot& snapshot);

// The first monthly dollar amount in `text` ("$49.99/mo", "$1,200 per month", "$1500
// monthly"), 0 when there is none.
double monthlyAmount(std::string_view text);

// Model quotes that are at least 12 characters and verbatim on the page, each tied to the
// first block that contains it (or that it contains), quoting that block whole.
std::vector<VerifiedDOMCitation> verifiedCitations(const std::vector<std::string>& quotes,
                                                   const PageDistillSnapshot& snapshot,
                                                   const std::optional<std::string>& tabID);

// The page's best blocks for fees, prices, deadlines and notices (the first two blocks when
// none ranks), as citations.
std::vector<VerifiedDOMCitation> fallbackCitations(const PageDistillSnapshot& snapshot,
                                                   const std::optional<std::string>& tabID);

// The brief built from the snapshot alone.
VerifiedPageBrief deterministicBrief(const PageDistillSnapshot& snapshot,
                                     BMGenerativeUIPlan uiPlan);

// An answer to `question` from the readable tabs among `contexts`.
MultiTabAnswer answer(std::string_view question,
                      const std::vector<TabIntelligenceContext>& contexts, bool allowOnDeviceModel,
                      std::chrono::milliseconds deadline = kModelDeadline);

// The one piece of arithmetic a question over these tabs most likely needs: the delta between
// the largest amounts of the first two readable tabs, else the annualised monthly price.
std::optional<std::string> verifiedMath(const std::vector<TabIntelligenceContext>& readableTabs,
                                        std::string_view allText);

} // namespace SecureBrowserIntelligence
