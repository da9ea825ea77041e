// Checks of display memory after a run against the screens as documented:
// the title with its menu, the five forms with their answers, the prompt.
#pragma once

#include <string>
#include <vector>

#include "expected.h"
#include "session_run.h"

namespace session {

// The menu entry (1-5) drawn highlighted in rows 41-45, 0 when none is,
// -1 when the rows hold anything but the labels at rest and at most one
// highlight.
int HighlightedEntry(const Result& result);

// The title region, rows 26-46, cell by cell as far as it is fixed: frame,
// logo outline, texts and colours, menu box and labels. `highlighted` is the
// entry expected in attribute 5Fh (0: none); `entry4Shown` whether entry 4
// has been highlighted since start (its label then has a capital D).
void ExpectTitle(const Result& result, int highlighted, bool entry4Shown);

// The form region, rows 51-73, as form `entry` (1-5) with `answers` typed in
// (fewer answers than fields: the rest not reached, their cells as the
// image has them) and nothing else.
void ExpectForm(const Result& result, int entry, const std::vector<std::string>& answers);

// The file a form writes for `answers` (one per field; the dunno form's last
// label taken as `lastLabel`).
std::string ExpectedFile(int entry, const std::vector<std::string>& answers, const std::string& lastLabel = "");

// The label of the dunno form's sixth line as the program wrote it: the text
// before `answer` on the file's last line. Fails the test unless it is 5-20
// printable characters ending in ": ".
std::string DunnoLastLabel(const std::string& file, const std::string& answer);

// Answers for every field of form `entry`: each field filled to exactly its
// maxLen (full) or empty, distinct from field to field.
std::vector<std::string> FullAnswers(int entry);
std::vector<std::string> EmptyAnswers(int entry);

// A key script that types each answer and Enter.
std::string Typed(const std::vector<std::string>& answers);

// The menu keys that go from entry 1 to `entry` and press Enter.
std::string Choose(int entry);

// `script` with every key typed at one frame, `frames` after the key before
// it (type-ahead).
std::string AllAt(std::uint64_t frames, const std::string& script);

}  // namespace session
