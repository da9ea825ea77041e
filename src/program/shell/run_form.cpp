// Running a form from the menu and coming back to the title.
#include "display/adapter.h"
#include "display/field_editor.h"
#include "shell/transitions.h"
#include "forms/forms.h"
#include "shell/program.h"

namespace {

enum : Byte {
  kPromptLength = 19,
  kPromptColumn = 61,
  kPromptRow = 74,
  kPromptAttribute = 0x0B,  // light cyan on black
  kWaitColumn = 80,
  kWaitAttribute = 0x00,    // black on black: the editor's underscore stays unseen
};

const char kContinuePrompt[] = "<ENTER> To Continue";
const char kPromptEraser[] = "                   ";

void (*const kFormProcedures[])() = {CoderForm, MusicForm, GfxForm, DistroForm, DunnoForm};

}  // namespace

void RunForm(Byte choice) {
  kFormProcedures[choice - 1]();
  PutText(kContinuePrompt, kPromptLength, kPromptColumn, kPromptRow, kPromptAttribute, VideoSeg);
  // A field with room for nothing: every key but Enter is refused.
  EditField(InputLine, 0, kWaitColumn, kPromptRow, kWaitAttribute, VideoSeg);
  PutText(kPromptEraser, kPromptLength, kPromptColumn, kPromptRow, kPromptAttribute, VideoSeg);
  WhiteFlash();
}
