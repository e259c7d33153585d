#pragma once

#include "core/PageDistillSnapshot.h"
#include "core/VerifiedPageBrief.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Saves page briefs as Markdown notes with front matter into a folder of the user's documents,
// where a Markdown notes vault picks them up. Saving the same page again rewrites the note in
// place but keeps the section in which the user wrote their own notes.
namespace QuilleryVaultBridge {

// "Brindlemar Briefs" inside the user's documents folder (the XDG documents folder, else
// ~/Documents); inside the temporary folder when the user has no usable home.
std::filesystem::path briefsFolder();

// The choice behind briefsFolder(), from what the system reported (null for "nothing").
std::filesystem::path briefsFolderFor(const char* documentsDir, const char* homeDir,
                                      const char* tempDir);

// File-name stem for a note: ASCII letters, digits, blanks, underscores and hyphens only,
// blanks collapsed, at most 64 characters; "Brief" when nothing is left.
std::string noteFileName(std::string_view text);

// The user's notes section of an existing note: from the line that is exactly the heading
// "## Founder Notes" up to, not including, the next line that begins with "## ", trimmed.
// Text that merely contains the heading inside a line does not count.
std::optional<std::string> founderNotesSection(std::string_view noteText);

// The note text for a snapshot and its brief, ending with `founderNotes` when given, else with
// an empty notes section.
std::string noteText(const PageDistillSnapshot& snapshot, const VerifiedPageBrief& brief,
                     const std::optional<std::string>& founderNotes);

// Writes the note for `snapshot` into `folder` (created with its parents when missing) and
// returns its path. The write is atomic: a temporary file in the same folder replaces the old
// note only once it is complete, so a failed save leaves the old note as it was. Throws
// FileError when the folder cannot be created, an existing note cannot be read (its notes
// could not be carried over), or the note cannot be written.
std::filesystem::path saveBrief(const PageDistillSnapshot& snapshot, const VerifiedPageBrief& brief,
                                const std::filesystem::path& folder);

} // namespace QuilleryVaultBridge
