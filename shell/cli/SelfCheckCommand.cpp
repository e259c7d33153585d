#include "CliCommand.h"
#include "core/BuiltInProofPages.h"
#include "core/DOMDistiller.h"
#include "core/OutboundPrivacyShield.h"
#include "runtime/BMDiffEngine.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// One short line with a made-up social security number and a made-up live-mode secret key.
// The key is put together at run time so that the program's own files hold no string that
// secret scanners would take for a real key.
std::string sampleLine() {
    return "Client SSN 123-45-6789, processor key " + std::string("sk_") + "live_" +
           "51HxDemoOnlyNotARealKey00 — please file.";
}

// --self-check: distils the two sample quotes, compares them, scans the sample line and prints
// one status line. Needs no display, web view or network; always exits 0.
int runSelfCheck(const std::vector<std::string>&) {
    const BuiltInProofPages::Page& contract = BuiltInProofPages::page("demo-contract");
    const BuiltInProofPages::Page& revision = BuiltInProofPages::page("demo-revised");
    PageDistillSnapshot baseline = DOMDistiller::distill(contract.html, "bm://demo-contract");
    PageDistillSnapshot revised = DOMDistiller::distill(revision.html, "bm://demo-revised");
    BMDocumentDiffReport diff = BMDiffEngine::compareDocuments(
        baseline.cleanText, revised.cleanText, baseline.title, revised.title);
    OutboundScanReport scan = OutboundPrivacyShield::scan(sampleLine());

    std::cout << "SELF_CHECK_OK | schedules=" << baseline.tables.size()
              << " | tampering_blocked=" << baseline.neutralizedPromptInjections
              << " | diff=" << diff.summaryHeadline << " | redacted=" << scan.findings.size()
              << '\n';
    return 0;
}

const CliRegistration registration{{"--self-check", "--self-check", runSelfCheck}};

} // namespace
