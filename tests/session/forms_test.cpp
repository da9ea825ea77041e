// Running the forms from the menu: the screens, the application files byte
// for byte, the 128-byte blocks, type-ahead into the fields and the prompt,
// and the white flash back to the title.
#include <gtest/gtest.h>

#include <algorithm>

#include "expected.h"
#include "screens.h"
#include "session_run.h"
#include "trace_checks.h"

namespace session {
namespace {

constexpr int kLineCounts[5] = {16, 17, 16, 18, 17};

int Lines(const std::string& file) {
  int lines = 0;
  for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++lines;
  return lines;
}

std::string FirstLine(const std::string& file) { return file.substr(0, file.find("\r\n")); }

// The application file as written, with the dunno form's own last label.
std::string Expected(int entry, const std::vector<std::string>& answers, const std::string& written) {
  const std::string label = entry == 5 ? DunnoLastLabel(written, answers.back()) : "";
  return ExpectedFile(entry, answers, label);
}

// The prompt row while the program waits for Enter: the prompt in colour 11
// and the editor's underscore hidden in attribute 0 at column 80.
void ExpectPromptShown(const Result& run) {
  EXPECT_EQ(run.Text(61, 74, 19), expected::kPrompt);
  for (int column = 61; column <= 79; ++column) EXPECT_EQ(run.Attr(column, 74), expected::kPromptAttribute) << column;
  EXPECT_EQ(run.Char(80, 74), '_');
  EXPECT_EQ(run.Attr(80, 74), 0);
  for (int column = 1; column <= 60; ++column) EXPECT_EQ(run.Char(column, 74), 0) << column;
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(run.Char(column, 75), 0) << "row 75, column " << column;
}

// The prompt row after Enter: 19 blanks in attribute 11, a blank in 0.
void ExpectPromptErased(const Result& run) {
  EXPECT_EQ(run.Text(61, 74, 20), std::string(20, ' '));
  for (int column = 61; column <= 79; ++column) EXPECT_EQ(run.Attr(column, 74), expected::kPromptAttribute) << column;
  EXPECT_EQ(run.Attr(80, 74), 0);
}

class EveryForm : public ::testing::TestWithParam<int> {};

// Every field typed to its limit (the key after it refused): the file holds
// each label and answer, the screen every answer between its brackets, and
// the program waits at the prompt with the form in view.
TEST_P(EveryForm, FilledInFull) {
  const int entry = GetParam();
  const std::vector<std::string> answers = FullAnswers(entry);
  std::string keys = Choose(entry);
  for (const std::string& answer : answers) keys += answer + "Z#<enter>";
  const Result run = RunSession(keys);
  EXPECT_EQ(run.status, 124) << run.err;
  const expected::Form& form = expected::kForms[entry - 1];
  const std::string file = run.File(form.file);
  EXPECT_EQ(file, Expected(entry, answers, file));
  EXPECT_EQ(Lines(file), kLineCounts[entry - 1]);
  EXPECT_EQ(form.fields.size(), static_cast<std::size_t>(kLineCounts[entry - 1]));
  EXPECT_EQ(FirstLine(file).size(), 67u) << "\"Real Name: \" and 56 characters";
  ExpectForm(run, entry, answers);
  ExpectPromptShown(run);
  ExpectTitle(run, 0, entry >= 4);
  const std::vector<ViewStep> steps = run.trace.ViewSteps();
  const std::size_t slide = FindSlide(steps, 0, expected::FormSlide());
  ASSERT_LT(slide, steps.size()) << "no form slide";
  ExpectSlide(steps, slide, expected::FormSlide(), "form slide");
  EXPECT_EQ(slide + 51, steps.size()) << "the view moved after the form slide";
}

// Enter on every field: the labels alone, one line each; the prompt's Enter
// brings the title back with the white flash and the entry highlighted.
TEST_P(EveryForm, EveryFieldEmpty) {
  const int entry = GetParam();
  const std::vector<std::string> answers = EmptyAnswers(entry);
  const Result run = RunSession(Choose(entry) + Typed(answers) + "<enter>");
  EXPECT_EQ(run.status, 124) << run.err;
  const expected::Form& form = expected::kForms[entry - 1];
  const std::string file = run.File(form.file);
  EXPECT_EQ(file, Expected(entry, answers, file));
  EXPECT_EQ(Lines(file), kLineCounts[entry - 1]);
  EXPECT_EQ(file.find("Age: \r\n"), 23u);
  EXPECT_EQ(HighlightedEntry(run), entry);
  ExpectTitle(run, entry, entry >= 4);
  ExpectForm(run, entry, answers);
  ExpectPromptErased(run);

  const Trace& trace = run.trace;
  const Palette saved = SavedPalette(trace);
  const std::vector<DacAccess> writes = trace.DacWrites();
  ASSERT_EQ(writes.size(), 16u + 61u * 16u) << "one white flash and nothing else";
  const std::uint64_t end = ExpectWhiteFlash(trace, 0, saved);
  const std::vector<std::size_t> enters = trace.Find("key 0D");
  ASSERT_EQ(enters.size(), answers.size() + 2);
  EXPECT_EQ(trace.events[enters.back()].frame, writes[0].frame) << "the flash does not follow the prompt's Enter";
  EXPECT_NE(run.err.find("ran out at frame " + std::to_string(end) + "\n"), std::string::npos)
      << "the menu did not read as soon as the fade ended: " << run.err;
  // The file's services in order: the existence test, the creation, the
  // writes, the close.
  const std::vector<std::size_t> dos = trace.Find("dos ");
  ASSERT_GE(dos.size(), 3u);
  EXPECT_EQ(trace.events[dos[0]].text, "dos open " + form.file + " -> 2");
  EXPECT_EQ(trace.events[dos[1]].text, "dos create " + form.file + " -> 0");
  EXPECT_EQ(trace.events[dos.back()].text, "dos close -> 0");
  EXPECT_LT(dos[1], trace.ViewSteps()[52].event) << "the file was not replaced before the form slide";
}

INSTANTIATE_TEST_SUITE_P(Forms, EveryForm, ::testing::Range(1, 6),
                         [](const ::testing::TestParamInfo<int>& info) { return expected::kForms[info.param - 1].file.substr(0, expected::kForms[info.param - 1].file.find('.')); });

// The distro form's row 66 holds two fields: Node # (18-34, cursor cell 35,
// closed at 36) and User # (49-73, cursor cell 74).
TEST(Forms, DistroRowSixtySixHoldsTwoFields) {
  std::vector<std::string> answers = EmptyAnswers(4);
  answers[12] = std::string(17, 'n');
  answers[13] = std::string(25, 'u');
  const Result run = RunSession(Choose(4) + Typed(answers));
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(run.Text(17, 66, 20), "[" + std::string(17, 'n') + " ]");
  EXPECT_EQ(run.Text(39, 66, 8), "USER # :");
  EXPECT_EQ(run.Text(48, 66, 28), "[" + std::string(25, 'u') + " ]");
  EXPECT_NE(run.File("distro.app").find("\r\nNode #: nnnnnnnnnnnnnnnnn\r\nUser #: uuuuuuuuuuuuuuuuuuuuuuuuu\r\n"),
            std::string::npos);
}

// Bytes 127 and 128-255 are typed like letters and stored unchanged.
TEST(Forms, HighBytesAreStoredAsTheyAre) {
  std::vector<std::string> answers = EmptyAnswers(1);
  std::string keys = Choose(1);
  for (int field = 0; field < 3; ++field) {
    for (int byte = 127 + field * 56; byte < 127 + (field + 1) * 56 && byte < 256; ++byte) {
      static const char* digits = "0123456789ABCDEF";
      keys += std::string("<x") + digits[byte >> 4] + digits[byte & 15] + ">";
      answers[field] += static_cast<char>(byte);
    }
    keys += "<enter>";
  }
  keys += "é£<enter>";
  answers[3] = "\x82\x9C";
  for (int field = 4; field < 16; ++field) keys += "<enter>";
  const Result run = RunSession(keys);
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(run.File("coder.app"), ExpectedFile(1, answers));
  ExpectForm(run, 1, answers);
}

// The buffer hands the file 128 bytes at a time, in the WriteAppLine that
// filled it (in mid-line when it comes to that), and the rest at the close.
TEST(Forms, HandsTheFileOver128BytesAtATime) {
  const std::vector<std::string> answers = FullAnswers(2);
  const Result run = RunSession(Choose(2) + Typed(answers));
  const std::string expected = ExpectedFile(2, answers);
  ASSERT_EQ(run.File("music.app"), expected);
  const Trace& trace = run.trace;
  const std::vector<std::size_t> writes = trace.Find("dos write ");
  ASSERT_EQ(writes.size(), (expected.size() + 127) / 128);
  std::vector<std::size_t> lineEnds;  // the Enters that end the fields
  for (std::size_t i : trace.Find("key 0D")) {
    if (i > trace.Find("dos create").at(0)) lineEnds.push_back(i);
  }
  ASSERT_EQ(lineEnds.size(), answers.size());
  std::vector<std::size_t> written(answers.size());  // bytes in the file's lines 1..k
  for (std::size_t k = 0, total = 0; k < answers.size(); ++k) {
    total += expected::kForms[1].fields[k].label.size() + answers[k].size() + 2;
    written[k] = total;
  }
  for (std::size_t w = 0; w < writes.size(); ++w) {
    const bool last = w + 1 == writes.size();
    const std::size_t size = last ? expected.size() - 128 * w : 128;
    EXPECT_EQ(trace.events[writes[w]].text, "dos write " + std::to_string(size) + " -> " + std::to_string(size));
    // Handed over after the Enter of the field whose line filled the buffer.
    const std::size_t field = std::count_if(lineEnds.begin(), lineEnds.end(), [&](std::size_t e) { return e < writes[w]; });
    ASSERT_GE(field, 1u);
    if (last) {
      EXPECT_EQ(field, answers.size());
      EXPECT_EQ(trace.events[writes[w] + 1].text, "dos close -> 0");
    } else {
      EXPECT_LT(field < 2 ? 0 : written[field - 2], 128 * (w + 1)) << "block " << w + 1 << " came late";
      EXPECT_GE(written[field - 1], 128 * (w + 1)) << "block " << w + 1 << " came early";
    }
  }
}

// The same form twice: a fresh copy of the screen, only the second run's
// answers in the file.
TEST(Forms, TheSameFormTwice) {
  const std::vector<std::string> first = FullAnswers(1);
  std::vector<std::string> second = EmptyAnswers(1);
  second[0] = "Ann";
  second[15] = "again";
  const Result run = RunSession(Choose(1) + Typed(first) + "<enter><enter>" + Typed(second));
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(run.File("coder.app"), ExpectedFile(1, second));
  ExpectForm(run, 1, second);
  ExpectPromptShown(run);
  const std::vector<std::size_t> dos = run.trace.Find("dos ");
  std::vector<std::string> replacing;
  for (std::size_t i : dos) {
    const std::string& text = run.trace.events[i].text;
    if (text.find("coder.app") != std::string::npos) replacing.push_back(text);
  }
  EXPECT_EQ(replacing, (std::vector<std::string>{"dos open coder.app -> 2", "dos create coder.app -> 0",
                                                 "dos open coder.app -> 0", "dos delete coder.app -> 0",
                                                 "dos create coder.app -> 0"}));
}

// Two forms in one run leave each other's files alone; Esc ends with 0.
TEST(Forms, TwoFormsInOneRun) {
  const std::vector<std::string> gfx = FullAnswers(3);
  std::vector<std::string> dunno = EmptyAnswers(5);
  dunno[16] = "last line";
  const Result run = RunSession("<wait:60>" + Choose(3) + Typed(gfx) + "<enter><down><down>" + Choose(1) + Typed(dunno) +
                         "<enter><esc>");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.File("gfx.app"), ExpectedFile(3, gfx));
  const std::string dunnoFile = run.File("dunno.app");
  EXPECT_EQ(dunnoFile, Expected(5, dunno, dunnoFile));
  EXPECT_EQ(Lines(run.File("gfx.app")), 16);
}

// Keys typed while the file is replaced and the form slides in stay in the
// type-ahead and reach the first field; a second Enter on the menu ends the
// first field at once, empty.
TEST(Forms, KeysTypedDuringTheSlideReachTheFirstField) {
  struct Case {
    std::string keys;
    std::string name, handle;
  };
  const Case cases[] = {
      {"<wait:90><enter>" + AllAt(10, "Ann<enter>Bob<enter>"), "Ann", "Bob"},
      {"<wait:90><enter><wait:0><enter>Bob<enter>", "", "Bob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string keys = c.keys;
    for (int field = 2; field < 16; ++field) keys += "<enter>";
    const Result run = RunSession(keys);
    EXPECT_EQ(run.status, 124);
    const std::string file = run.File("coder.app");
    EXPECT_EQ(file.substr(0, file.find("Age: ")), "Real Name: " + c.name + "\r\nHandle: " + c.handle + "\r\n");
    const std::vector<ViewStep> steps = run.trace.ViewSteps();
    const std::size_t slide = FindSlide(steps, 0, expected::FormSlide());
    ASSERT_LT(slide, steps.size());
    const std::size_t firstFieldKey = run.trace.Find("key ").at(1);
    EXPECT_GT(firstFieldKey, steps[slide + 50].event) << "a key was read during the slide";
  }
}

// An Enter already waiting when the prompt comes up ends the wait at once.
TEST(Forms, EnterAlreadyWaitingAtThePrompt) {
  const std::string keys = Choose(1) + Typed(std::vector<std::string>(15)) + "<wait:50><enter><wait:0><enter><esc>";
  const Result run = RunSession(keys);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::size_t> enters = run.trace.Find("key 0D");
  ASSERT_EQ(enters.size(), 18u);
  const std::vector<DacAccess> writes = run.trace.DacWrites();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(run.trace.events[enters[16]].frame, writes[0].frame) << "the flash did not follow at once";
  EXPECT_EQ(run.trace.events[enters[17]].frame, writes[0].frame);
}

// At the prompt only Enter goes on: Esc, arrows, letters, Backspace, Tab
// and function keys change nothing on the screen and end nothing.
TEST(Forms, OnlyEnterEndsThePrompt) {
  const std::string others = "<esc><up><down><left><right><f1><f10><bs><tab> a1Z<x7F><xE9><ext:0F><esc>";
  const std::string base = Choose(2) + Typed(EmptyAnswers(2));
  const Result waiting = RunSession(base + others);
  EXPECT_EQ(waiting.status, 124) << waiting.err;
  ExpectPromptShown(waiting);
  ExpectForm(waiting, 2, EmptyAnswers(2));
  EXPECT_TRUE(waiting.trace.DacWrites().empty()) << "the wait ended";

  const Result after = RunSession(base + others + "<enter>");
  EXPECT_EQ(after.status, 124) << after.err;
  EXPECT_EQ(HighlightedEntry(after), 2);
  EXPECT_EQ(after.File("music.app"), ExpectedFile(2, EmptyAnswers(2)));
  ExpectPromptErased(after);
}

// A Down typed during the white flash waits in the type-ahead, and moves the
// highlight once the fade is over; no entry is highlighted during the fade.
TEST(Forms, DownTypedDuringTheFlashMovesTheHighlightAfterIt) {
  const std::string keys = Choose(3) + Typed(EmptyAnswers(3)) + "<enter><wait:20><down>";
  const Result first = RunSession(keys);
  EXPECT_EQ(first.status, 124);
  EXPECT_EQ(HighlightedEntry(first), 4);
  const std::vector<DacAccess> writes = first.trace.DacWrites();
  ASSERT_EQ(writes.size(), 16u + 61u * 16u);
  const std::uint64_t flash = writes[0].frame;
  const std::vector<std::size_t> keyReads = first.trace.Find("key ");
  const std::size_t down = keyReads[keyReads.size() - 2];
  EXPECT_EQ(first.trace.events[down].text, "key 00");
  EXPECT_GT(down, writes.back().event) << "the Down was read during the flash";

  // The same run again (the virtual clock repeats it frame for frame), with
  // a picture from the middle of the fade.
  const std::string mid = std::to_string(flash + 100);
  const Result second = RunSession(keys, {"--snap", mid + ":fade.png"});
  EXPECT_EQ(second.trace.DacWrites()[0].frame, flash);
  const Picture fade = second.Snapshot("fade.png");
  for (int screenRow = 16; screenRow <= 20; ++screenRow) {
    const int y = (screenRow - 1) * 16 + 8;
    for (int column = 12; column <= 67; ++column) {
      EXPECT_EQ(fade.At(column * 9 - 1, y), fade.At(8, y)) << "highlight in row " << 25 + screenRow;
    }
  }
}

}  // namespace
}  // namespace session
