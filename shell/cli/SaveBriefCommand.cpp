#include "CliCommand.h"
#include "CliLocalModel.h"
#include "core/DOMDistiller.h"
#include "core/QuilleryVaultBridge.h"
#include "core/SecureBrowserIntelligence.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Distils an HTML file, briefs it and saves the note into the briefs folder (or --folder),
// keeping the notes section of an earlier note of the same page. Prints the note's path.
// A folder or note that cannot be written is reported by the dispatcher with the system's
// reason, and the old note stays as it was.
int runSaveBrief(const std::vector<std::string>& args) {
    static const char* usage = "save-brief FILE [--folder DIR]";
    CliArguments parsed = CliArguments::parse(args, {"--folder"});
    parsed.expectPositionals(1, 1, usage);
    const std::string& path = parsed.positionals.front();
    std::optional<std::string> folder = parsed.value("--folder");
    if (folder && folder->empty()) {
        throw CliError("option --folder needs a folder");
    }
    std::string html = CliInput::readFile(path);
    PageDistillSnapshot snapshot = DOMDistiller::distill(html, CliInput::fileUrl(path));

    installLocalModel();
    VerifiedPageBrief brief = SecureBrowserIntelligence::verifiedBrief(snapshot, true);
    std::filesystem::path note = QuilleryVaultBridge::saveBrief(
        snapshot, brief,
        folder ? std::filesystem::path(*folder) : QuilleryVaultBridge::briefsFolder());
    std::cout << note.string() << '\n';
    return 0;
}

const CliRegistration registration{{"save-brief", "save-brief FILE [--folder DIR]", runSaveBrief}};

} // namespace
