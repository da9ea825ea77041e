// The field editor, byte by byte, in display memory.
#include <string>

#include "display/field_editor.h"
#include "machine_fixture.h"

namespace {

// Keys are queued before EditField runs; the machine takes them one at a time as the editor waits
// for input.
class FieldEditorTest : public MachineTest {
 protected:
  // Edits a field at column 10 of row 5 with the given key bytes (ending in
  // Enter) and returns the text.
  std::string Edit(Byte maxLen, const std::vector<int>& keys, Word column = 10) {
    Type(keys);
    TextLine text;
    // The leftover length and first character must be discarded by EditField, or they would turn
    // up in front of the typed text.
    text.length = 3;
    text.chars[0] = 'o';
    EditField(text, maxLen, column, 5, 0x09, 0xB800);
    return std::string(text.chars, text.length);
  }
  // Characters of row 5 from column 10 on.
  std::string Row(int cells, Word column = 10) const {
    std::string row;
    for (int i = 0; i < cells; ++i) row += static_cast<char>(Cell(static_cast<std::uint16_t>(column + i), 5));
    return row;
  }
};

struct EditCase {
  const char* what;
  Byte maxLen;
  std::vector<int> keys;
  std::string text;
};

TEST_F(FieldEditorTest, KeysByTheTable) {
  // In the extended-key case the zeros and scan code 15 are dropped as control bytes, while 72,
  // 59, 75 and 68 are stored as H, ;, K and D.
  const EditCase cases[] = {
      {"typing and taking back", 5, {'a', 'b', 'c', 8, 8, 'x', 13}, "ax"},
      {"a full field refuses more", 3, {'a', 'b', 'c', 'd', 13}, "abc"},
      {"backspace in a full field makes room", 3, {'a', 'b', 'c', 8, 'z', 13}, "abz"},
      {"backspace on an empty field", 3, {8, 8, 'q', 13}, "q"},
      {"control bytes are dropped", 9, {9, 27, 1, 31, 'k', 13}, "k"},
      {"Ctrl+H is Backspace", 4, {'a', 'b', 8, 13}, "a"},
      {"an extended key's scan code types itself", 9, {0, 72, 0, 59, 0, 75, 0, 15, 0, 68, 13}, "H;KD"},
      {"bytes 127 to 255 are characters", 9, {127, 128, 225, 255, 13}, "\x7F\x80\xE1\xFF"},
      {"nothing fits in a field of no length", 0, {'a', 8, 0, 72, 13}, ""},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Edit(c.maxLen, c.keys), c.text);
    EXPECT_TRUE(host.keys.empty()) << "returns on Enter and reads no further";
  }
}

TEST_F(FieldEditorTest, CellsWhileTypingAndAfterEnter) {
  Type({'a', 'b', 'c', 8, 8, 'x'});
  TextLine text;
  // Without an Enter the queue runs dry and KeyboardIdle throws through EditField, which leaves
  // the cells as they stood in mid-edit.
  EXPECT_THROW(EditField(text, 5, 10, 5, 0x09, 0xB800), OutOfKeys);
  EXPECT_EQ(Row(6), "ax_   ") << "text, underscore, blanks to column + maxLen";
  // maxLen 5 paints six cells, columns 10-15, the last giving the cursor room after a full text.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Cell(static_cast<std::uint16_t>(10 + i), 5, true), 0x09);
  EXPECT_EQ(Cell(16, 5, true), 0x00) << "nothing beyond the field";

  Type({'y', 13});
  EditField(text, 5, 10, 5, 0x09, 0xB800);
  EXPECT_EQ(Row(6), "y     ") << "Enter blanks the underscore; the earlier text is not shown";
}

TEST_F(FieldEditorTest, MaxLenZeroPaintsOneCell) {
  // At column 80 a second painted cell would land in column 1 of row 6, which is checked to be
  // untouched.
  EXPECT_EQ(Edit(0, {'a', 13}, 80), "");
  EXPECT_EQ(Cell(80, 5), ' ');
  EXPECT_EQ(Cell(80, 5, true), 0x09);
  EXPECT_EQ(Cell(1, 6), 0x00) << "one cell only";
}

TEST_F(FieldEditorTest, MaxLen255RunsOnIntoTheFollowingRows) {
  // The 45 keys past 255 are refused. Rows 5-7 take 240 characters and row 8 the other 15, so the
  // cursor stands in column 16.
  std::vector<int> keys(300, 'w');
  keys.push_back(13);
  EXPECT_EQ(Edit(255, keys, 1), std::string(255, 'w'));
  EXPECT_EQ(Cell(80, 7), 'w') << "row 5, 6, 7 full";
  EXPECT_EQ(Cell(15, 8), 'w');
  EXPECT_EQ(Cell(16, 8), ' ') << "the 256th cell, where the cursor stood";
  EXPECT_EQ(Cell(16, 8, true), 0x09);
  EXPECT_EQ(Cell(17, 8, true), 0x00);
}

}  // namespace
