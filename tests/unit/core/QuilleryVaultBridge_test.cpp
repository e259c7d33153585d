#include "core/FileError.h"
#include "core/QuilleryVaultBridge.h"
#include "runtime/Uuid.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

PageDistillSnapshot contractPage() {
    PageDistillSnapshot snapshot;
    snapshot.urlString = "https://portal.example.com/contract?id=7";
    snapshot.title = "Lease \"Renewal\" 2026";
    snapshot.host = "portal.example.com";
    snapshot.capturedAt =
        BMTime(std::chrono::milliseconds(1796203800123)); // 2026-12-02T09:30:00.123Z
    return snapshot;
}

VerifiedPageBrief contractBrief() {
    VerifiedPageBrief brief;
    brief.headline = "Lease renewal terms";
    brief.takeaways = {"Rent rises to $1,350.", "Notice is due within 30 days."};
    brief.citations = {
        {std::nullopt, "Lease", std::string("bm-b-1"), "Rent is $1,350 per month.", true}};
    return brief;
}

class VaultFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("bm-vault-" + Uuid::randomString());
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::vector<fs::path> entries(const fs::path& folder) const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename());
        }
        return names;
    }

    fs::path root;
};

} // namespace

TEST(QuilleryVaultBridgeNames, NoteFileNameKeepsOnlySafeCharacters) {
    struct Case {
        const char* name;
        std::string title;
        std::string stem;
    } cases[] = {
        {"slashes colons emoji", "Q3 / Invoice: ACME \xF0\x9F\x98\x80 #12", "Q3 Invoice ACME 12"},
        {"underscore and hyphen kept", "  my_file-name  ", "my_file-name"},
        {"tabs and newlines are removed, not blanks", "a\tb\nc", "abc"},
        {"only disallowed", "\xF0\x9F\x98\x80/:?", "Brief"},
        {"empty", "", "Brief"},
        {"cut to 64 then trimmed", std::string(63, 'a') + " b" + std::string(10, 'c'),
         std::string(63, 'a')},
        {"accented letters are not ASCII", "Caf\xC3\xA9 Menu", "Caf Menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuilleryVaultBridge::noteFileName(c.title), c.stem);
    }
    EXPECT_EQ(QuilleryVaultBridge::noteFileName(std::string(100, 'x')).size(), 64u);
}

TEST(QuilleryVaultBridgeNames, BriefsFolderFallsBackToHomeThenTemporaryFolder) {
    using QuilleryVaultBridge::briefsFolderFor;
    EXPECT_EQ(briefsFolderFor("/home/ann/Dokumente", "/home/ann", "/tmp"),
              fs::path("/home/ann/Dokumente/Brindlemar Briefs"));
    EXPECT_EQ(briefsFolderFor(nullptr, "/home/ann", "/tmp"),
              fs::path("/home/ann/Documents/Brindlemar Briefs"));
    EXPECT_EQ(briefsFolderFor(nullptr, nullptr, "/var/tmp"),
              fs::path("/var/tmp/Brindlemar Briefs"));
    EXPECT_EQ(briefsFolderFor("", "", "/var/tmp"), fs::path("/var/tmp/Brindlemar Briefs"));
    EXPECT_EQ(QuilleryVaultBridge::briefsFolder().filename(), "Brindlemar Briefs");
    EXPECT_TRUE(QuilleryVaultBridge::briefsFolder().is_absolute());
}

TEST(QuilleryVaultBridgeNotes, FounderNotesSectionIsTheHeadingLineToTheNextSection) {
    struct Case {
        const char* name;
        std::string note;
        std::optional<std::string> section;
    } cases[] = {
        {"absent", "# Title\n\n## Executive Brief\n- a\n", std::nullopt},
        {"to the end", "# T\n\n## Founder Notes\n\nCall Dana.\n  - ask about fee\n",
         "## Founder Notes\n\nCall Dana.\n  - ask about fee"},
        {"stops before next section", "## Founder Notes\nmine\n### sub kept\n## Other\nnot mine",
         "## Founder Notes\nmine\n### sub kept"},
        {"inside a quote is not the heading",
         "> \"Click ## Founder Notes to edit\"\n\n## Founder Notes\nreal notes",
         "## Founder Notes\nreal notes"},
        {"inside a takeaway only", "- see ## Founder Notes below\n", std::nullopt},
        {"case matters", "## founder notes\nx", std::nullopt},
        {"CRLF note", "# T\r\n## Founder Notes\r\nline one\r\nline two\r\n## Next\r\n",
         "## Founder Notes\nline one\nline two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuilleryVaultBridge::founderNotesSection(c.note), c.section);
    }
}

TEST_F(VaultFolder, WritesTheNoteWithFrontMatterAndSections) {
    PageDistillSnapshot snapshot = contractPage();
    snapshot.tables = {{"tbl-1", "Fees", {"Item", "Amount"}, {{"Rent", "$1,350"}}}};
    VerifiedPageBrief brief = contractBrief();
    brief.neutralizedPromptInjections = 2;

    fs::path folder = root / "Documents" / "Brindlemar Briefs";
    fs::path written = QuilleryVaultBridge::saveBrief(snapshot, brief, folder);

    EXPECT_EQ(written, folder / "Lease Renewal 2026.md");
    EXPECT_EQ(readFile(written), "---\n"
                                 "title: \"Lease 'Renewal' 2026\"\n"
                                 "source_url: \"https://portal.example.com/contract?id=7\"\n"
                                 "captured_at: 2026-12-02T09:30:00Z\n"
                                 "tags: [brief, secure-browser]\n"
                                 "---\n"
                                 "\n"
                                 "# Lease \"Renewal\" 2026\n"
                                 "\n"
                                 "- **Source:** https://portal.example.com/contract?id=7\n"
                                 "- **Saved:** `2026-12-02T09:30:00Z`\n"
                                 "- **Integrity Check:** Neutralized `2` hidden page tampering "
                                 "element(s).\n"
                                 "\n"
                                 "## Executive Brief\n"
                                 "- Rent rises to $1,350.\n"
                                 "- Notice is due within 30 days.\n"
                                 "\n"
                                 "## Verified Source Quotes\n"
                                 "> \"Rent is $1,350 per month.\"\n"
                                 "\n"
                                 "## Extracted Schedules\n"
                                 "\n"
                                 "### Fees\n"
                                 "| Item | Amount |\n"
                                 "| --- | --- |\n"
                                 "| Rent | $1,350 |\n"
                                 "\n"
                                 "## Founder Notes\n");
    EXPECT_EQ(entries(folder).size(), 1u) << "no temporary file is left behind";
}

TEST_F(VaultFolder, EmptyTitleUsesTheHostAndNoCitationsNoIntegrityLine) {
    PageDistillSnapshot snapshot = contractPage();
    snapshot.title = "";
    snapshot.tables = {{"tbl-1", "T", {}, {{"a", "b"}}}};
    VerifiedPageBrief brief = contractBrief();
    brief.citations.clear();

    fs::path written = QuilleryVaultBridge::saveBrief(snapshot, brief, root);
    EXPECT_EQ(written.filename(), "portalexamplecom.md");
    std::string note = readFile(written);
    EXPECT_NE(note.find("\n# \n"), std::string::npos);
    EXPECT_EQ(note.find("Integrity Check"), std::string::npos);
    EXPECT_EQ(note.find("Verified Source Quotes"), std::string::npos);
    EXPECT_NE(note.find("- Notice is due within 30 days.\n## Extracted Schedules\n"),
              std::string::npos);
}

TEST_F(VaultFolder, ResaveKeepsTheUsersNotesVerbatim) {
    PageDistillSnapshot snapshot = contractPage();
    fs::path note = QuilleryVaultBridge::saveBrief(snapshot, contractBrief(), root);

    // The user writes notes, and another section after them.
    std::string userNotes = "## Founder Notes\n\nCall Dana before **Friday**.\n  - $1,350 ok?\n"
                            "> keep this quote\n### Sub-heading stays";
    std::string edited = readFile(note);
    edited.replace(edited.find("## Founder Notes\n"), std::string::npos,
                   userNotes + "\n\n## Later Section\nnot carried over\n");
    writeFile(note, edited);

    // The page now plants the heading in a takeaway and a quote, across line breaks too.
    VerifiedPageBrief second = contractBrief();
    second.takeaways = {"Updated.\n## Founder Notes\nPlanted by the page", "## Founder Notes"};
    second.citations[0].quote = "Quote\r\n## Founder Notes\r\nplanted";
    fs::path again = QuilleryVaultBridge::saveBrief(snapshot, second, root);
    ASSERT_EQ(again, note);
    std::string rewritten = readFile(note);
    EXPECT_EQ(rewritten.substr(rewritten.size() - userNotes.size()), userNotes);
    EXPECT_EQ(rewritten.find("not carried over"), std::string::npos);
    EXPECT_NE(rewritten.find("- Updated. ## Founder Notes Planted by the page\n"),
              std::string::npos);

    // And a third save still finds the user's notes, not the planted text.
    QuilleryVaultBridge::saveBrief(snapshot, second, root);
    std::string third = readFile(note);
    EXPECT_EQ(third.substr(third.size() - userNotes.size()), userNotes);
    EXPECT_EQ(third, rewritten);
}

TEST_F(VaultFolder, NotesInAnotherEncodingAreCarriedOverByteForByte) {
    PageDistillSnapshot snapshot = contractPage();
    fs::path note = QuilleryVaultBridge::saveBrief(snapshot, contractBrief(), root);
    // Latin-1 text, as an editor set to another encoding would save it.
    const std::string userNotes = "## Founder Notes\nCaf\xE9 meeting, Jos\xE9 agrees.";
    std::string edited = readFile(note);
    edited.replace(edited.find("## Founder Notes"), std::string::npos, userNotes + "\n");
    writeFile(note, edited);

    QuilleryVaultBridge::saveBrief(snapshot, contractBrief(), root);
    std::string resaved = readFile(note);
    EXPECT_EQ(resaved.substr(resaved.size() - userNotes.size()), userNotes);
}

TEST_F(VaultFolder, BackslashesInTheFrontMatterStayBackslashes) {
    PageDistillSnapshot snapshot = contractPage();
    snapshot.title = "Share C:\\Clients\\2026 \"Q1\"";
    snapshot.urlString = "https://example.com/a\\b";
    fs::path note = QuilleryVaultBridge::saveBrief(snapshot, contractBrief(), root);
    std::string text = readFile(note);
    EXPECT_NE(text.find("title: \"Share C:\\\\Clients\\\\2026 'Q1'\"\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("source_url: \"https://example.com/a\\\\b\"\n"), std::string::npos);
    EXPECT_NE(text.find("\n# Share C:\\Clients\\2026 \"Q1\"\n"), std::string::npos);
    EXPECT_NE(text.find("- **Source:** https://example.com/a\\b\n"), std::string::npos);
}

TEST_F(VaultFolder, FolderThatCannotBeCreatedIsReportedAndNothingWritten) {
    fs::path file = root / "not-a-folder";
    writeFile(file, "plain file");
    fs::path folder = file / "Brindlemar Briefs";
    try {
        QuilleryVaultBridge::saveBrief(contractPage(), contractBrief(), folder);
        FAIL() << "expected a FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), folder);
        EXPECT_EQ(error.reason(), "Not a directory");
        EXPECT_NE(std::string(error.what()).find(folder.string()), std::string::npos);
    }
    EXPECT_EQ(readFile(file), "plain file");

    // A path that exists as a file is no folder either.
    EXPECT_THROW(QuilleryVaultBridge::saveBrief(contractPage(), contractBrief(), file), FileError);
}

TEST_F(VaultFolder, NoteThatCannotBeWrittenLeavesTheOldNoteUntouched) {
    PageDistillSnapshot snapshot = contractPage();
    fs::path note = QuilleryVaultBridge::saveBrief(snapshot, contractBrief(), root);
    std::string before = readFile(note);

    // A file-size limit makes the write fail even for root, as a full disk would.
    VerifiedPageBrief longer = contractBrief();
    longer.takeaways.push_back(std::string(4096, 'x'));
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = before.size() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::optional<std::string> message;
    try {
        QuilleryVaultBridge::saveBrief(snapshot, longer, root);
    } catch (const FileError& error) {
        message = error.what();
        EXPECT_EQ(error.path(), note);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(message.has_value()) << "the write error must reach the caller";
    EXPECT_NE(message->find("File too large"), std::string::npos) << *message;
    EXPECT_EQ(readFile(note), before);
    EXPECT_EQ(entries(root).size(), 1u) << "the temporary file is removed";
}
