/*
 * Exercises save-brief, which writes a Markdown note for an HTML page into a folder and prints the
 * note's path. Each test gets a fresh directory from mkdtemp, removed in TearDown, and runs with
 * BRINDLEMAR_MODEL_URL set to a loopback address on the port that
 * ScriptedModelServer::refusedPort() returns. The tests cover the front matter, the fee table,
 * hand-edited notes kept across a resave, the default folder under HOME, a folder path that runs
 * through a plain file, and refused arguments.
 */
#include "CliRun.h"
#include "ScopedEnvironment.h"
#include "ScriptedModelServer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

const std::string kLease = std::string(BM_TEST_DATA_DIR) + "/brief/lease.html";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SaveBriefCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bm-save-brief-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in the buffer with the created name, so pattern holds the
        // real path afterwards; a null result means no directory was made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    ScopedEnvironment environment{
        {"BRINDLEMAR_MODEL_URL",
         "http://127.0.0.1:" + std::to_string(ScriptedModelServer::refusedPort()) + "/v1"}};
};

} // namespace

TEST_F(SaveBriefCommand, WritesTheNoteAndKeepsTheUsersNotesOnResave) {
    fs::path folder = root / "vault" / "Briefs";
    CliRun first = CliRun::of({"save-brief", kLease, "--folder", folder.string()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The file name is the page title plus .md, and the nested vault/Briefs folder did not exist
    // before the run.
    fs::path note = folder / "Harbor View Lease.md";
    EXPECT_EQ(first.out, note.string() + "\n");
    std::string text = readFile(note);
    EXPECT_EQ(text.rfind("---\ntitle: \"Harbor View Lease\"\n", 0), 0u);
    EXPECT_NE(text.find("\n### Fee Schedule\n| Item | Amount |\n"), std::string::npos);

    std::string notes = "## Founder Notes\nAsk the landlord about the $75 late fee.";
    // Everything from the notes heading to the end of the file is replaced with user-written text,
    // as if edited by hand.
    text.replace(text.find("## Founder Notes"), std::string::npos, notes + "\n");
    std::ofstream(note, std::ios::binary) << text;

    CliRun second = CliRun::of({"save-brief", kLease, "--folder", folder.string()});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    std::string resaved = readFile(note);
    // Only the tail is compared, so the kept notes must still be the last thing in the file.
    EXPECT_EQ(resaved.substr(resaved.size() - notes.size()), notes);
}

TEST_F(SaveBriefCommand, DefaultFolderIsInTheUsersDocuments) {
    // Both variables point into the temporary root, so the default folder is resolved there and
    // not in the real user's home.
    ScopedEnvironment home{{"HOME", root.string()},
                           {"XDG_CONFIG_HOME", (root / ".config").string()}};
    CliRun run = CliRun::of({"save-brief", kLease});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    fs::path expected = root / "Documents" / "Brindlemar Briefs" / "Harbor View Lease.md";
    EXPECT_EQ(run.out, expected.string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(expected));
}

TEST_F(SaveBriefCommand, FolderThatCannotBeMadeIsReportedWithTheSystemsReason) {
    fs::path file = root / "plain-file";
    std::ofstream(file) << "not a folder";
    // Briefs would have to be made inside a regular file, which the system refuses with ENOTDIR;
    // the message must carry both the path and that reason, and the file itself must stay
    // unchanged.
    CliRun run = CliRun::of({"save-brief", kLease, "--folder", (file / "Briefs").string()});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find((file / "Briefs").string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Not a directory"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(file), "not a folder");
}

TEST_F(SaveBriefCommand, BadInputIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"no file", {"save-brief"}, "usage: brindlemar save-brief FILE [--folder DIR]"},
        {"missing file",
         {"save-brief", "/nonexistent/page.html", "--folder", "/tmp"},
         "/nonexistent/page.html"},
        {"empty folder", {"save-brief", kLease, "--folder", ""}, "--folder"},
        {"url is not an option here",
         {"save-brief", kLease, "--url", "https://a.example"},
         "unknown option: --url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = CliRun::of(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}
