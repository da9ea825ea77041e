#include "display/field_editor.h"

#include "display/adapter.h"

namespace {

enum : Byte {
  kBackspace = 8,
  kEnter = 13,
  kFirstPrintable = 32,
  kSpace = 0x20,
  kUnderscore = 0x5F,
};

void PutCell(Word column, Word row, Byte character, Byte attribute, Word segment) {
  const char text = static_cast<char>(character);
  PutText(&text, 1, column, row, attribute, segment);
}

}  // namespace

// The editor only appends and takes back from the end. An extended key's
// leading zero is dropped like any control byte, and its scan code is then
// judged as a byte of its own: Up (0, 72) types H.
void EditField(TextLine& text, Byte maxLen, Word column, Word row, Byte attribute, Word segment) {
  text.length = 0;
  for (Word i = 0; i <= maxLen; ++i) {
    PutCell(static_cast<Word>(column + i), row, kSpace, attribute, segment);
  }
  PokeDisplay(segment, CellOffset(column, row), kUnderscore);
  Word cursor = column;
  for (;;) {
    const Byte key = ReadKeyByte();
    if (key == kEnter) {
      PokeDisplay(segment, CellOffset(cursor, row), kSpace);
      return;
    }
    if (key == kBackspace) {
      if (text.length > 0) {
        PutCell(cursor, row, kSpace, attribute, segment);
        --text.length;
        --cursor;
        PutCell(cursor, row, kUnderscore, attribute, segment);
      }
    } else if (key >= kFirstPrintable && text.length < maxLen) {
      PutCell(cursor, row, key, attribute, segment);
      text.chars[text.length++] = static_cast<char>(key);
      ++cursor;
      PutCell(cursor, row, kUnderscore, attribute, segment);
    }
  }
}
