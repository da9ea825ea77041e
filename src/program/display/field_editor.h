// The one-line field editor: text typed in place in display memory, with an
// underscore cursor after it, Backspace and a length limit.
#ifndef ZENOBRA_DISPLAY_FIELD_EDITOR_H
#define ZENOBRA_DISPLAY_FIELD_EDITOR_H

#include "platform/platform.h"

// A string of at most 255 characters.
struct TextLine {
  Byte length;
  char chars[255];
};

// Empties text, paints the field's maxLen + 1 cells and takes keys until
// Enter; text then holds what was typed and not taken back.
void EditField(TextLine& text, Byte maxLen, Word column, Word row, Byte attribute, Word segment);

#endif
