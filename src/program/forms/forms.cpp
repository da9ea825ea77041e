#include "forms/forms.h"

#include "display/field_editor.h"
#include "display/program_state.h"
#include "shell/transitions.h"
#include "forms/app_file.h"
#include "forms/form_images.h"

namespace {

struct FormField {
  Byte row;     // display row
  Byte column;  // first cell
  Byte maxLen;
  const char* label;  // as the file receives it
};

struct Form {
  const char* fileName;
  const FormImage& image;
  const FormField* fields;  // after the personal ones
  Byte fieldCount;
};

enum : Byte {
  kFieldAttribute = 0x09,    // light blue on black
  kBracketAttribute = 0x07,  // light grey on black
  kFormRowBeforeFirst = 50,  // image row r is display row 50 + r
};

// The labels are the file's, not the questions on the screen.
const FormField kPersonalFields[] = {
    {54, 18, 56, "Real Name: "}, {55, 18, 56, "Handle: "},   {56, 18, 56, "Age: "},
    {57, 18, 56, "Street: "},    {58, 18, 56, "Citty: "},    {59, 18, 56, "Country: "},
    {60, 18, 56, "Voice nr.: "}, {61, 18, 56, "Date Nr.: "}, {62, 18, 56, "Fax nr: "},
    {63, 18, 56, "Proffesion: "}, {64, 18, 56, "Computer: "},
};

const FormField kCoderFields[] = {
    {66, 37, 37, "Languages: "},  {67, 46, 28, "Time (democoding): "}, {68, 25, 49, "Describe 1: "},
    {69, 25, 49, "Describe 2: "}, {70, 25, 49, "Describe 3: "},
};

const FormField kMusicFields[] = {
    {65, 35, 39, "Sort Of Music: "}, {66, 33, 41, "Trackers: "},   {67, 41, 33, "Time (musicmaking): "},
    {68, 25, 49, "Describe 1: "},    {69, 25, 49, "Describe 2: "}, {70, 25, 49, "Describe 3: "},
};

const FormField kGfxFields[] = {
    {66, 40, 34, "Programs: "},   {67, 47, 27, "Time (gfx): "}, {68, 25, 49, "Describe 1: "},
    {69, 25, 49, "Describe 2: "}, {70, 25, 49, "Describe 3: "},
};

// Row 66 holds two fields side by side, the left one edited first.
const FormField kDistroFields[] = {
    {65, 18, 56, "Boardname: "},   {66, 18, 17, "Node #: "},      {66, 49, 25, "User #: "},
    {67, 20, 54, "Affils: "},      {68, 24, 50, "Kinda board: "}, {69, 24, 50, "Kinda Users: "},
    {70, 21, 53, "On-line hours: "},
};

// Six lines under the one question.
const FormField kDunnoFields[] = {
    {65, 30, 44, "What (Line1): "}, {66, 30, 44, "What (Line2): "}, {67, 30, 44, "What (Line3): "},
    {68, 30, 44, "What (Line4): "}, {69, 30, 44, "What (Line5): "}, {70, 30, 44, "What (Line6): "},
};

template <Byte N>
constexpr Byte CountOf(const FormField (&)[N]) {
  return N;
}

void DrawBrackets(const FormField* fields, Byte count) {
  for (const FormField* field = fields; field != fields + count; ++field) {
    const Byte row = static_cast<Byte>(field->row - kFormRowBeforeFirst);
    DrawText(row, static_cast<Byte>(field->column - 1), kBracketAttribute, "[");
    DrawText(row, static_cast<Byte>(field->column + field->maxLen + 1), kBracketAttribute, "]");
  }
}

void AskFields(const FormField* fields, Byte count) {
  for (const FormField* field = fields; field != fields + count; ++field) {
    EditField(InputLine, field->maxLen, field->column, field->row, kFieldAttribute, VideoSeg);
    WriteAppLine(field->label);
  }
}

// The file is replaced before the form shows; each answer is written the
// moment its field is finished, and the form stays in view on return.
void RunApplication(const Form& form) {
  ReplaceAppFile(form.fileName);
  DrawFormImage(form.image);
  DrawBrackets(kPersonalFields, CountOf(kPersonalFields));
  DrawBrackets(form.fields, form.fieldCount);
  CopyImage(kFormRows, VideoSeg, kFormOffset);
  FormSlide();
  AskFields(kPersonalFields, CountOf(kPersonalFields));
  AskFields(form.fields, form.fieldCount);
  CloseAppFile();
}

}  // namespace

void CoderForm() { RunApplication({"coder.app", CoderImage, kCoderFields, CountOf(kCoderFields)}); }

void MusicForm() { RunApplication({"music.app", MusicImage, kMusicFields, CountOf(kMusicFields)}); }

void GfxForm() { RunApplication({"gfx.app", GfxImage, kGfxFields, CountOf(kGfxFields)}); }

void DistroForm() { RunApplication({"distro.app", DistroImage, kDistroFields, CountOf(kDistroFields)}); }

void DunnoForm() { RunApplication({"dunno.app", DunnoImage, kDunnoFields, CountOf(kDunnoFields)}); }
