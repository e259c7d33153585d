#include "core/QuilleryVaultBridge.h"

#include "core/FileError.h"
#include "core/TableExport.h"
#include "runtime/IcuRegex.h"
#include "runtime/TextUnits.h"
#include "runtime/Uuid.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <glib.h>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderName = "Brindlemar Briefs";
constexpr std::string_view kNotesHeading = "## Founder Notes";

// Texts from the page or the model go on one line each: a line break inside a takeaway would
// otherwise let a page write its own "## Founder Notes" heading into the generated part of the
// note, and a re-save would then keep that instead of the user's notes.
std::string oneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

std::string replaced(std::string text, char from, char to) {
    for (char& c : text) {
        if (c == from) {
            c = to;
        }
    }
    return text;
}

// Internet date-time in UTC to the second, e.g. 2026-12-02T09:30:00Z.
std::string internetDateTime(BMTime moment) {
    std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, length);
}

// The previous note, or nothing when there is none. Its bytes are taken as they are, also when
// they are not UTF-8 (a note edited in another encoding): the notes heading is plain ASCII, and
// the user's section is carried over byte for byte rather than dropped. A note that exists but
// cannot be read is an error, so that saving never replaces notes it could not carry over.
std::optional<std::string> readPreviousNote(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error) && !error) {
        return std::nullopt;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    std::string content;
    if (in) {
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!in.is_open() || in.bad()) {
        int reason = errno != 0 ? errno : EIO;
        throw FileError("Cannot read the existing note", path, std::strerror(reason));
    }
    return content;
}

// A double-quoted front-matter value: a backslash starts an escape there, so it is doubled to
// stay a backslash (a title like "C:\Clients" would otherwise be misread or make the front
// matter invalid).
std::string frontMatterValue(std::string_view text) {
    std::string value;
    for (char c : text) {
        if (c == '\\') {
            value += '\\';
        }
        value += c;
    }
    return value;
}

// Writes `text` to a new file beside `target` and renames it over `target`, so readers and a
// crash see either the old note or the complete new one.
void writeAtomically(const fs::path& target, std::string_view text) {
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        // Hidden, so a vault does not index a half-written note.
        std::string name(".");
        name += target.filename().string();
        name += '.';
        name += Uuid::randomString();
        name += ".tmp";
        temporary = target.parent_path() / name;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        throw FileError("Cannot write the note", target, std::strerror(errno));
    }
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw FileError("Cannot write the note", target, std::strerror(error));
    };
    // Keep the permissions the user gave an existing note.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fsync(fd) != 0) {
        fail(errno);
    }
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw FileError("Cannot write the note", target, std::strerror(error));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw FileError("Cannot write the note", target, std::strerror(error));
    }
}

} // namespace

namespace QuilleryVaultBridge {

fs::path briefsFolderFor(const char* documentsDir, const char* homeDir, const char* tempDir) {
    if (documentsDir && *documentsDir) {
        return fs::path(documentsDir) / kFolderName;
    }
    if (homeDir && *homeDir && fs::path(homeDir).is_absolute()) {
        return fs::path(homeDir) / "Documents" / kFolderName;
    }
    return fs::path(tempDir && *tempDir ? tempDir : "/tmp") / kFolderName;
}

fs::path briefsFolder() {
    return briefsFolderFor(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), g_get_home_dir(),
                           g_get_tmp_dir());
}

std::string noteFileName(std::string_view text) {
    static const IcuRegex disallowed("[^A-Za-z0-9 _-]");
    static const IcuRegex blanks("\\s+");
    // Both patterns are linear, so the time limit cannot strike; the text is then used as is.
    std::string kept = disallowed.replaceAll(text, "").value_or(std::string(text));
    std::string collapsed = blanks.replaceAll(kept, " ").value_or(kept);
    std::string stem = TextUnits::trim(TextUnits::prefix(TextUnits::trim(collapsed), 64));
    return stem.empty() ? std::string("Brief") : stem;
}

std::optional<std::string> founderNotesSection(std::string_view noteText) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= noteText.size()) {
        std::size_t end = noteText.find('\n', start);
        std::string_view line = noteText.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A note saved with CRLF line ends is still read line by line.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    std::size_t heading = 0;
    while (heading < lines.size() && TextUnits::trim(lines[heading]) != kNotesHeading) {
        ++heading;
    }
    if (heading == lines.size()) {
        return std::nullopt;
    }
    std::string section(lines[heading]);
    for (std::size_t i = heading + 1; i < lines.size() && lines[i].rfind("## ", 0) != 0; ++i) {
        section += '\n';
        section += lines[i];
    }
    return TextUnits::trim(section);
}

std::string noteText(const PageDistillSnapshot& snapshot, const VerifiedPageBrief& brief,
                     const std::optional<std::string>& founderNotes) {
    const std::string title = oneLine(snapshot.title);
    const std::string source = oneLine(snapshot.urlString);
    const std::string saved = internetDateTime(snapshot.capturedAt);

    std::vector<std::string> lines;
    lines.push_back("---");
    lines.push_back("title: \"" + frontMatterValue(replaced(title, '"', '\'')) + "\"");
    lines.push_back("source_url: \"" + frontMatterValue(source) + "\"");
    lines.push_back("captured_at: " + saved);
    lines.push_back("tags: [brief, secure-browser]");
    lines.push_back("---");
    lines.push_back("");
    lines.push_back("# " + title);
    lines.push_back("");
    lines.push_back("- **Source:** " + source);
    lines.push_back("- **Saved:** `" + saved + "`");
    if (brief.neutralizedPromptInjections > 0) {
        lines.push_back("- **Integrity Check:** Neutralized `" +
                        std::to_string(brief.neutralizedPromptInjections) +
                        "` hidden page tampering element(s).");
    }
    lines.push_back("");
    lines.push_back("## Executive Brief");
    for (const std::string& takeaway : brief.takeaways) {
        lines.push_back("- " + oneLine(takeaway));
    }
    if (!brief.citations.empty()) {
        lines.push_back("");
        lines.push_back("## Verified Source Quotes");
        for (const VerifiedDOMCitation& citation : brief.citations) {
            lines.push_back("> \"" + oneLine(citation.quote) + "\"");
            lines.push_back("");
        }
    }
    if (!snapshot.tables.empty()) {
        lines.push_back("## Extracted Schedules");
        for (const ExtractedWebTable& table : snapshot.tables) {
            lines.push_back("");
            lines.push_back("### " + oneLine(table.title));
            lines.push_back(TableExport::markdown(table));
        }
    }
    lines.push_back("");
    if (founderNotes) {
        lines.push_back(*founderNotes);
    } else {
        lines.push_back(std::string(kNotesHeading));
        lines.push_back("");
    }

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += lines[i];
    }
    return text;
}

fs::path saveBrief(const PageDistillSnapshot& snapshot, const VerifiedPageBrief& brief,
                   const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw FileError("Cannot create the folder", folder, error.message());
    }
    // create_directories accepts an existing path without saying what it is.
    if (!fs::is_directory(folder, error)) {
        throw FileError("Cannot create the folder", folder,
                        error ? error.message() : std::strerror(ENOTDIR));
    }

    fs::path note =
        folder / (noteFileName(snapshot.title.empty() ? snapshot.host : snapshot.title) + ".md");
    std::optional<std::string> notes;
    if (std::optional<std::string> previous = readPreviousNote(note)) {
        notes = founderNotesSection(*previous);
    }
    writeAtomically(note, noteText(snapshot, brief, notes));
    return note;
}

} // namespace QuilleryVaultBridge
