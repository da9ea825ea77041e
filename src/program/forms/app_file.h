// The application file: replaced when a form starts, one labelled line per
// answer, written through a 128-byte buffer. Every failure ends the program
// with a run-time error line and the error number as exit code.
#ifndef ZENOBRA_FORMS_APP_FILE_H
#define ZENOBRA_FORMS_APP_FILE_H

#include "platform/platform.h"

// Deletes any earlier file of that name and opens a new, empty one.
void ReplaceAppFile(const char* name);
// Writes label, InputLine and CR LF (label and answer cut at 255 characters).
void WriteAppLine(const char* label);
// Hands the buffered bytes to the file system and closes the file.
void CloseAppFile();

#endif
