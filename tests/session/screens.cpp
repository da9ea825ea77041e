/*
 * Compares the display memory a run left behind with the expected screens, cell by cell, and
 * builds the key scripts and answer files that such runs need. ExpectTitle and ExpectForm each
 * fill one Cells collector: they check the fixed cells first, which also marks them as named, and
 * finish with RestBlank, which demands blanks wherever nothing was named. The collector speaks
 * once, when it goes out of scope. Choose, Typed and AllAt return script text that can be joined
 * into one key sequence, while ExpectedFile and DunnoLastLabel deal with the file a form writes.
 */
#include "screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace session {
namespace {

constexpr int kTitleTop = 25;  // title image row r is display row 25 + r
constexpr int kFormTop = 50;   // form image row r is display row 50 + r
// Negative, so it can never equal a character or attribute byte (0-255).
constexpr int kAny = -1;

// Two digits from the low eight bits: B3h gives "B" from the upper four and "3" from the lower
// four. The shift binds tighter than the mask.
std::string Hex(int value) {
  static const char* digits = "0123456789ABCDEF";
  return std::string(1, digits[value >> 4 & 15]) + digits[value & 15];
}

// Collects the cells that differ from what is expected and reports them in
// one failure, so that a broken screen gives one readable message.
class Cells {
 public:
  Cells(const Result& result, std::string what) : result_(result), what_(std::move(what)) {}
  // Reports without ending the test, and also runs when a check function returns early, as long as
  // the collector was already created.
  ~Cells() {
    if (problems_.empty()) return;
    std::ostringstream message;
    message << what_ << ": " << problems_.size() << " cells differ";
    // Only the first 12 cells are listed; the heading line carries the full count.
    for (std::size_t i = 0; i < problems_.size() && i < 12; ++i) message << "\n  " << problems_[i];
    ADD_FAILURE() << message.str();
  }

  std::uint8_t Char(int column, int row) const { return result_.Char(column, row); }
  std::uint8_t Attr(int column, int row) const { return result_.Attr(column, row); }

  // The pair is (row, column), the reverse of the parameters. RestBlank must look cells up in the
  // same order.
  void Name(int column, int row) { named_.insert({row, column}); }

  // `character` and `attribute` (kAny: not checked) at one cell.
  void Expect(int column, int row, int character, int attribute) {
    // Named before the comparison, so that a wrong cell is reported here and not a second time by
    // RestBlank.
    Name(column, row);
    const int got = Char(column, row);
    const int gotAttribute = Attr(column, row);
    if ((character != kAny && got != character) || (attribute != kAny && gotAttribute != attribute)) {
      // An unchecked character is printed as the one found, so the message differs only where it
      // matters: "expected 41/0B, found 41/03" points at the colour alone.
      Problem(column, row, "expected " + Hex(character < 0 ? got : character) + "/" +
                               (attribute < 0 ? std::string("any") : Hex(attribute)) + ", found " + Hex(got) + "/" +
                               Hex(gotAttribute));
    }
  }

  // Code page 437 `text` from `column` on; `attribute` on its non-blank cells.
  void Text(int column, int row, const std::string& text, int attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto character = static_cast<std::uint8_t>(text[i]);
      // A space shows no foreground colour, so its attribute is left open. The cell still counts
      // as named, which takes it out of RestBlank's background check too.
      Expect(column + static_cast<int>(i), row, character, character == ' ' ? kAny : attribute);
    }
  }

  // Every cell of rows first..last not named so far holds a space, with
  // background 0 when `blackBackground`.
  void RestBlank(int first, int last, bool blackBackground) {
    // Call this after all other checks of these rows: a cell that is named later would already
    // have been reported as not blank.
    for (int row = first; row <= last; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (named_.count({row, column})) continue;
        // The upper four bits of an attribute hold background and blink; the lower four are the
        // foreground, which a blank does not show.
        if (Char(column, row) != ' ' || (blackBackground && (Attr(column, row) & 0xF0) != 0)) {
          Problem(column, row, "expected a blank, found " + Hex(Char(column, row)) + "/" + Hex(Attr(column, row)));
        }
      }
    }
  }

  void Problem(int column, int row, const std::string& text) {
    problems_.push_back("column " + std::to_string(column) + ", row " + std::to_string(row) + ": " + text);
  }

 private:
  const Result& result_;
  std::string what_;
  std::set<std::pair<int, int>> named_;
  std::vector<std::string> problems_;
};

// Rows 11-13 of the title: each word's first letter in colour 11, its other
// letters in colour 3, the words of `bright` wholly in 11.
void WordColours(Cells& cells, int column, int row, const std::string& text, const std::set<std::string>& bright) {
  // First the characters alone, then below the colours alone, since the colour changes within a
  // word.
  cells.Text(column, row, text, kAny);
  std::size_t start = 0;
  while (start < text.size()) {
    // With no further space, find gives npos and min turns it into the end of the text. The start
    // then moves past the end and the loop stops. Two spaces in a row give an empty word, which
    // checks nothing.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string word = text.substr(start, end - start);
    for (std::size_t i = 0; i < word.size(); ++i) {
      // Punctuation is passed over, so its colour stays open; a caller that cares checks it
      // separately, as HomeBoardLine does for its brackets.
      if (!std::isalpha(static_cast<unsigned char>(word[i])) && !std::isdigit(static_cast<unsigned char>(word[i]))) continue;
      // The word is compared with any punctuation attached to it: "Top," would have to be listed
      // in `bright` with its comma.
      const int expected = (i == 0 || bright.count(word)) ? 11 : 3;
      cells.Expect(column + static_cast<int>(start + i), row, kAny, expected);
    }
    start = end + 1;
  }
}

bool IsBoxCharacter(int character) {
  static const std::set<int> box = {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC3, 0xB4, 0xC2, 0xC1, 0xC4};
  return box.count(character) != 0;
}

// Fixes the build of the logo, not its exact letters: inside the frame a cell may be blank, a box
// character in colour 3, or shade in colour 1 on the middle rows. The shaded columns are gathered
// per row and compared afterwards.
void Logo(Cells& cells) {
  std::vector<std::set<int>> shades(3);
  for (int row = 28; row <= 32; ++row) {
    cells.Expect(23, row, ' ', kAny);
    cells.Expect(56, row, ' ', kAny);
    for (int column = 24; column <= 55; ++column) {
      // Each inner cell is named whatever it holds, because blanks are allowed here and faults are
      // reported by this function itself.
      cells.Name(column, row);
      const int character = cells.Char(column, row);
      if (character == ' ') continue;
      // Shade on row 28 or 32 fails this condition and, not being a box character, ends up as a
      // problem below.
      if (character == 0xB0 && row >= 29 && row <= 31) {
        shades[row - 29].insert(column);
        cells.Expect(column, row, 0xB0, 1);
      } else if (IsBoxCharacter(character)) {
        cells.Expect(column, row, character, 3);
      } else {
        cells.Problem(column, row, "not part of a box-drawn letter: " + Hex(character));
      }
    }
  }
  // Seven letters, one column apart: six separating columns, shaded on the
  // three middle rows and blank above and below.
  if (shades[0].size() != 6 || shades[1] != shades[0] || shades[2] != shades[0]) {
    cells.Problem(24, 29, "the logo's letters are not separated by six shaded columns on rows 29-31");
  }
  for (int column : shades[0]) {
    cells.Expect(column, 28, ' ', kAny);
    cells.Expect(column, 32, ' ', kAny);
  }
}

// `line` must come to 60 characters once converted. They cover columns 10-69: the two at either
// end in colour 15, columns 35-45 in 8, the rest in 7.
void MenuBox(Cells& cells, int row, const std::string& line) {
  // Converted first because one UTF-8 character takes several bytes; afterwards index i is column
  // 10 + i.
  const std::string text = Cp437(line);
  for (int i = 0; i < 60; ++i) {
    const int column = 10 + i;
    const int colour = (column <= 11 || column >= 68) ? 15 : (column >= 35 && column <= 45) ? 8 : 7;
    cells.Expect(column, row, static_cast<std::uint8_t>(text[i]), text[i] == ' ' ? kAny : colour);
  }
}

// The name and number on this line are not fixed, so they are read from the screen and only their
// arrangement and the surrounding signs are checked.
void HomeBoardLine(Cells& cells) {
  const int row = 38;
  WordColours(cells, 10, row, "And Upload It To Our WHQ (", {"WHQ"});
  // The opening text fills columns 10-35, and WordColours skips the bracket at its end.
  cells.Expect(35, row, '(', 3);
  // Finds the last non-blank column. Cells beyond it are not named and so remain subject to
  // RestBlank.
  int end = 80;
  while (end > 36 && cells.Char(end, row) == ' ') --end;
  std::string rest;
  for (int column = 36; column <= end; ++column) {
    rest += static_cast<char>(cells.Char(column, row));
    cells.Name(column, row);
  }
  const std::string tail = " \xEC 24/24)";
  const std::size_t first = rest.find(" \xEC ");
  const std::size_t last = rest.rfind(" \xEC ");
  // The length is tested first so that the subtraction cannot wrap. A first sign at 0 means an
  // empty name; equal positions mean a single sign, with no number between two of them.
  if (rest.size() < tail.size() || rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0 || first == 0 ||
      first == std::string::npos || first == last) {
    cells.Problem(36, row, "not \"NAME \xEC NUMBER \xEC 24/24)\": \"" + rest + "\"");
    return;
  }
  // The match begins at the space before the sign, hence the extra 1. For "AB ∞ 12 ∞ 24/24)" the
  // matches are at 2 and 7, so the signs stand in columns 39 and 44.
  const int firstSign = 36 + static_cast<int>(first) + 1;
  const int lastSign = 36 + static_cast<int>(last) + 1;
  cells.Expect(firstSign, row, 0xEC, 3);
  cells.Expect(lastSign, row, 0xEC, 3);
  for (int column = firstSign + 1; column < lastSign; ++column) {
    if (cells.Char(column, row) != ' ') cells.Expect(column, row, kAny, 11);  // the dial-up number
  }
  // Skips the sign and the space after it, and stops before the closing bracket at `end`, which
  // has its own colour.
  for (int column = lastSign + 2; column < end; ++column) cells.Expect(column, row, kAny, 11);  // 24/24
  cells.Expect(end, row, ')', 3);
}

}  // namespace

// Returns a value instead of failing, so the caller decides what to expect. Labels are compared
// before colours, and any mismatch ends the search with -1.
int HighlightedEntry(const Result& result) {
  int highlighted = 0;
  for (int entry = 1; entry <= 5; ++entry) {
    const int row = 40 + entry;
    std::string label = expected::kMenuLabels[entry - 1];
    std::string shown = result.Text(12, row, 56);
    // Entry 4 may show a small d at index 23; that one variant is accepted as if it were the full
    // label.
    if (entry == 4 && shown == std::string(label).replace(23, 1, "d")) shown = label;
    if (shown != label) return -1;
    int lit = 0;
    for (int column = 12; column <= 67; ++column) lit += result.Attr(column, row) == expected::kHighlight;
    // The bar must cover all 56 cells of columns 12-67. A partly lit row, or a second lit row,
    // gives -1.
    if (lit == 56) {
      if (highlighted != 0) return -1;
      highlighted = entry;
    } else if (lit != 0) {
      return -1;
    }
  }
  return highlighted;
}

void ExpectTitle(const Result& result, int highlighted, bool entry4Shown) {
  // Stops before any cell is read, since reading from an empty dump would throw. It leaves only
  // this function; the calling test goes on.
  ASSERT_EQ(result.dump.size(), 65536u) << "no dump";
  Cells cells(result, "title");
  // Row 1: the tagline between its rules.
  cells.Text(21, 26, Cp437("──═ "), 7);
  cells.Text(56, 26, Cp437("═──"), 7);
  for (int column = 25; column <= 54; ++column) {
    cells.Name(column, 26);
    if (cells.Char(column, 26) == ' ') continue;
    // Only the colours of the tagline are fixed, by column: 8 up to 34, 14 for 35-45, 4 from 46 to
    // 54. Its characters are left open.
    cells.Expect(column, 26, kAny, column <= 34 ? 8 : column <= 45 ? 14 : 4);
  }
  cells.Expect(55, 26, ' ', kAny);
  // Rows 2-8: the logo's frame and the bars beside it.
  cells.Text(22, 27, std::string(36, '\xDC'), 8);
  cells.Expect(22, 28, 0xB2, 8);
  cells.Expect(57, 28, 0xB2, 8);
  for (int row : {29, 30}) {
    cells.Expect(22, row, 0xB1, 7);
    cells.Expect(57, row, 0xB1, 7);
  }
  cells.Text(1, 31, std::string(19, '\xDB'), 11);
  cells.Text(20, 31, Cp437("▓▓"), 7);
  cells.Expect(22, 31, 0xB1, 7);
  cells.Expect(57, 31, 0xB1, 7);
  cells.Text(58, 31, Cp437("▓▓"), 7);
  cells.Text(60, 31, std::string(19, '\xDB'), 11);
  // 19 line characters and two dots fill columns 1-21, right up to the frame at 22; the right side
  // mirrors this in 58-78.
  cells.Text(1, 32, std::string(19, '\xC4') + "\xF9\xFA", 9);
  cells.Expect(22, 32, 0xB2, 8);
  cells.Expect(57, 32, 0xB2, 8);
  cells.Text(58, 32, "\xFA\xF9" + std::string(19, '\xC4'), 9);
  cells.Text(22, 33, std::string(36, '\xDF'), 8);
  Logo(cells);
  // Rows 9-13: the texts.
  cells.Text(24, 34, "A P P L I C A T I O N    F O R M", 9);
  WordColours(cells, 13, 36, "If You Wanne Join ZENOBRA On Their Journey To The Top,", {"ZENOBRA"});
  WordColours(cells, 14, 37, "Then Fill In The Application Form Of Your Choice...", {});
  HomeBoardLine(cells);
  // Rows 15-21: the menu.
  MenuBox(cells, 40, "╔═───── ── ─ ∙ · ∙ ────────── · ────────── ∙ · ∙ ─ ── ────═╗");
  MenuBox(cells, 46, "╚═───── ── ─ ∙ · ∙ ────────── · ────────── ∙ · ∙ ─ ── ────═╝");
  for (int entry = 1; entry <= 5; ++entry) {
    const int row = 40 + entry;
    const int side = entry == 3 ? ':' : 0xB3;
    const int sideColour = (entry == 1 || entry == 5) ? 7 : 8;
    cells.Expect(10, row, side, sideColour);
    cells.Expect(69, row, side, sideColour);
    std::string label = expected::kMenuLabels[entry - 1];
    if (entry == 4 && !entry4Shown) label[23] = 'd';
    if (entry == highlighted) {
      // The bar is visible on spaces as well, so each cell's attribute is checked here; Text would
      // pass over the blanks.
      for (int i = 0; i < 56; ++i) cells.Expect(12 + i, row, static_cast<std::uint8_t>(label[i]), expected::kHighlight);
    } else {
      cells.Text(12, row, label, expected::kAtRest);
    }
  }
  // Backgrounds are not checked, only that the unnamed cells hold spaces, among them columns 11
  // and 68 beside the menu labels.
  cells.RestBlank(26, 46, false);
}

void ExpectForm(const Result& result, int entry, const std::vector<std::string>& answers) {
  ASSERT_EQ(result.dump.size(), 65536u) << "no dump";
  const expected::Form& form = expected::kForms[entry - 1];
  Cells cells(result, form.file + " form");
  // Image row 1 becomes display row 51 and image row 23 becomes 73.
  auto row = [](int imageRow) { return kFormTop + imageRow; };
  // The frame.
  cells.Text(1, row(1), Cp437("╔═══───"), 0x0D);
  cells.Text(9, row(1), Cp437("── ─ ∙ · ┐"), 0x05);
  for (const expected::Run& run : form.headingRuns) {
    // The heading's first character stands in column 21, and runs include both ends: a run from 21
    // to 25 takes five characters from index 0.
    cells.Text(run.from, row(1), form.heading.substr(run.from - 21, run.to - run.from + 1), run.attribute);
  }
  cells.Text(62, row(1), Cp437("┌ · ∙ ─ ──"), 0x05);
  cells.Text(73, row(1), Cp437("───═══╗"), 0x0D);
  // Together the runs cover columns 18-62, the 45 characters of the line built below. Run 31-35,
  // for instance, takes five characters from index 13.
  const std::vector<expected::Run> bar = {{18, 30, 0x05}, {31, 35, 0x0D}, {36, 44, 0x0F}, {45, 49, 0x0D}, {50, 62, 0x05}};
  for (int imageRow : {2, 22}) {
    const std::string line = Cp437(imageRow == 2 ? "└" : "┌") + std::string(43, '\xC4') + Cp437(imageRow == 2 ? "┘" : "┐");
    for (const expected::Run& run : bar) {
      cells.Text(run.from, row(imageRow), line.substr(run.from - 18, run.to - run.from + 1), run.attribute);
    }
  }
  for (int imageRow = 2; imageRow <= 22; ++imageRow) {
    // The side marks mirror each other around row 12: rows 4 and 20 match, 5 and 19, 6 and 18, and
    // so on. The brighter 0Dh belongs to the two outermost rows at each end.
    int mark, attribute = 0x05;
    if (imageRow == 2 || imageRow == 22) {
      mark = 0xBA, attribute = 0x0D;
    } else if (imageRow == 3 || imageRow == 21) {
      mark = 0xB3, attribute = 0x0D;
    } else if (imageRow == 4 || imageRow == 8 || imageRow == 16 || imageRow == 20) {
      mark = '|';
    } else if (imageRow == 5 || imageRow == 7 || imageRow == 17 || imageRow == 19) {
      mark = ':';
    } else if (imageRow == 6 || imageRow == 18) {
      mark = 0xF9;
    } else {
      mark = 0xB3;
    }
    cells.Expect(1, row(imageRow), mark, attribute);
    cells.Expect(79, row(imageRow), mark, attribute);
  }
  cells.Text(1, row(23), Cp437("╚═══───"), 0x0D);
  cells.Text(9, row(23), Cp437("── ─ ∙ · ┘"), 0x05);
  const std::vector<expected::Run> footer = {{27, 30, 0x08}, {31, 36, 0x07}, {37, 44, 0x0F}, {45, 49, 0x07}, {50, 54, 0x08}};
  for (const expected::Run& run : footer) {
    cells.Text(run.from, row(23), expected::kFooter.substr(run.from - 27, run.to - run.from + 1), run.attribute);
  }
  cells.Text(62, row(23), Cp437("└ · ∙ ─ ──"), 0x05);
  cells.Text(73, row(23), Cp437("───═══╝"), 0x0D);
  // The questions.
  for (int i = 0; i < 11; ++i) cells.Text(4, row(4 + i), expected::kPersonalQuestions[i], 0x08);
  for (const expected::Question& question : form.questions) {
    cells.Text(question.column, row(question.imageRow), question.text, 0x08);
  }
  // The fields between their brackets.
  for (std::size_t i = 0; i < form.fields.size(); ++i) {
    const expected::Field& field = form.fields[i];
    // A field's row is used as a display row directly, whereas the questions above give image rows
    // that go through row().
    cells.Expect(field.column - 1, field.row, '[', 0x07);
    // The brackets enclose maxLen + 1 cells. With column 20 and maxLen 3 they stand at 19 and 24,
    // around cells 20-23.
    cells.Expect(field.column + field.maxLen + 1, field.row, ']', 0x07);
    // A field that was reached with an empty answer still needs the field attribute; one that was
    // not reached may have any.
    const bool typed = i < answers.size();
    const std::string answer = typed ? answers[i] : "";
    for (int cell = 0; cell <= field.maxLen; ++cell) {
      const int character = cell < static_cast<int>(answer.size()) ? static_cast<std::uint8_t>(answer[cell]) : ' ';
      cells.Expect(field.column + cell, field.row, character, typed ? expected::kFieldAttribute : kAny);
    }
  }
  cells.RestBlank(row(1), row(23), true);
  // Goes over the named cells too, because Text leaves the attributes of spaces open and unreached
  // fields accept any attribute.
  for (int imageRow = 1; imageRow <= 23; ++imageRow) {
    for (int column = 1; column <= 80; ++column) {
      const int attribute = cells.Attr(column, row(imageRow));
      if ((attribute & 0xF0) != 0) cells.Problem(column, row(imageRow), "background or blink set: " + Hex(attribute));
    }
  }
}

// One line per field, in field order, ending in CR LF. Fewer answers than fields throws from at().
// A field without a label of its own takes `lastLabel`.
std::string ExpectedFile(int entry, const std::vector<std::string>& answers, const std::string& lastLabel) {
  const expected::Form& form = expected::kForms[entry - 1];
  std::string file;
  for (std::size_t i = 0; i < form.fields.size(); ++i) {
    const std::string& label = form.fields[i].label.empty() ? lastLabel : form.fields[i].label;
    file += label + answers.at(i) + "\r\n";
  }
  return file;
}

std::string DunnoLastLabel(const std::string& file, const std::string& answer) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < file.size();) {
    const std::size_t end = file.find("\r\n", start);
    // Text after the last CR LF is not counted as a line.
    if (end == std::string::npos) break;
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  if (lines.size() != 17) {
    ADD_FAILURE() << "dunno.app has " << lines.size() << " lines";
    return "";
  }
  const std::string& last = lines.back();
  // The length check comes first; without it a line shorter than the answer would make the
  // subtraction wrap.
  if (last.size() < answer.size() || last.compare(last.size() - answer.size(), answer.size(), answer) != 0) {
    ADD_FAILURE() << "the last line \"" << last << "\" does not end in the answer \"" << answer << "\"";
    return "";
  }
  // What remains in front of the answer: "Age: 30" with answer "30" gives "Age: ". The checks
  // below do not stop the function, so a bad label is still returned.
  const std::string label = last.substr(0, last.size() - answer.size());
  EXPECT_GE(label.size(), 5u) << label;
  EXPECT_LE(label.size(), 20u) << label;
  EXPECT_TRUE(label.size() >= 2 && label.compare(label.size() - 2, 2, ": ") == 0) << "\"" << label << "\"";
  for (char c : label) EXPECT_TRUE(c >= 32 && c < 127) << "label \"" << label << "\"";
  return label;
}

std::vector<std::string> FullAnswers(int entry) {
  static const std::string kCharacters = "abcdefghijklmnopqrstuvwxyz0123456789.,-+()!?/&";
  std::vector<std::string> answers;
  const expected::Form& form = expected::kForms[entry - 1];
  for (std::size_t i = 0; i < form.fields.size(); ++i) {
    // The capital letter tells which field an answer belongs to, so answers that land in the wrong
    // field show up.
    std::string answer(1, static_cast<char>('A' + i));
    // Each field starts five characters further into the set and wraps at its end: field 0 begins
    // "Ab", field 2 begins "Cl". The set has no '<', which would start a key name in a script.
    for (int j = 1; j < form.fields[i].maxLen; ++j) answer += kCharacters[(i * 5 + j) % kCharacters.size()];
    answers.push_back(answer);
  }
  return answers;
}

std::vector<std::string> EmptyAnswers(int entry) {
  return std::vector<std::string>(expected::kForms[entry - 1].fields.size());
}

// Answers go in unchanged, so a '<' in one would be taken for a key name. An empty answer leaves
// just the Enter.
std::string Typed(const std::vector<std::string>& answers) {
  std::string script;
  for (const std::string& answer : answers) script += answer + "<enter>";
  return script;
}

// Counts from entry 1, so the highlight must still be there: Choose(3) gives two downs and Enter,
// Choose(1) only Enter.
std::string Choose(int entry) {
  std::string script;
  for (int i = 1; i < entry; ++i) script += "<down>";
  return script + "<enter>";
}

// Puts a wait before each key, the full one only before the first: AllAt(5, "ab<enter>") gives
// "<wait:5>a<wait:0>b<wait:0><enter>".
std::string AllAt(std::uint64_t frames, const std::string& script) {
  std::string timed;
  bool first = true;
  for (std::size_t i = 0; i < script.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(script[i]);
    if (script[i] == '<') {
      // A named key counts as one key, from '<' through its closing '>', which must be present.
      length = script.find('>', i) - i + 1;
    } else if (lead >= 0x80) {
      // The lead byte tells how many bytes a UTF-8 character has; a wait must not be put in the
      // middle of one.
      length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    }
    timed += "<wait:" + std::to_string(first ? frames : 0) + ">" + script.substr(i, length);
    first = false;
    i += length;
  }
  return timed;
}

}  // namespace session
