// What the program is documented to do, as data for the session tests: the
// ease of the slides, the fade rules, the colours, the menu, and the five
// forms with their fields, labels and screens. Written from the program's
// documentation, not from its sources.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace expected {

// E(0)..E(50), scan lines within the 400 a slide covers.
constexpr std::array<unsigned, 51> kEase = {
    399, 399, 398, 396, 393, 390, 385, 380, 375, 368, 361, 354, 345, 336, 327, 317, 307,
    296, 285, 273, 261, 249, 237, 225, 212, 200, 187, 174, 162, 150, 138, 126, 114, 103,
    92,  82,  72,  63,  54,  45,  38,  31,  24,  19,  14,  9,   6,   3,   1,   0,   0};

inline std::vector<unsigned> OpeningSlide() {
  std::vector<unsigned> steps;
  for (int i = 50; i >= 1; --i) steps.push_back(kEase[i]);
  steps.push_back(400);
  return steps;
}
inline std::vector<unsigned> FormSlide() {
  std::vector<unsigned> steps;
  for (int i = 50; i >= 0; --i) steps.push_back(kEase[i] + 401);
  return steps;
}
inline std::vector<unsigned> ClosingSlide() { return std::vector<unsigned>(kEase.begin(), kEase.end()); }

// The DAC register behind each text colour.
constexpr std::array<int, 16> kPaletteMap = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// Fade to black and fade from white at level k (60..0) for a saved level s.
inline int ToBlack(int k, int s) { return k * s / 60; }
inline int FromWhite(int k, int s) { return s + (60 - s) * k / 60; }  // C++ division truncates toward zero

// Host colours of the default text colours (6-bit DAC levels 00h, 15h, 2Ah,
// 3Fh as 8-bit 00h, 55h, AAh, FFh).
constexpr std::array<unsigned, 16> kTextRgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

constexpr int kHighlight = 0x5F;
constexpr int kAtRest = 0x08;
constexpr int kFieldAttribute = 0x09;
constexpr int kPromptAttribute = 0x0B;

inline const std::array<std::string, 5> kMenuLabels = {
    "                          C0dER                         ",
    "                        MUzAkdUdE                       ",
    "                       GfX. ARtiST                      ",
    "                       DiStR0 SitE                      ",
    "                     S0MEthiNG ElSE?                    "};

struct Field {
  int row;     // display row
  int column;  // first cell
  int maxLen;
  std::string label;  // empty: the implementer's own (the dunno form's last)
};

struct Question {
  int imageRow;
  int column;
  std::string text;
};

// Columns from..to of one row in one attribute.
struct Run {
  int from, to, attribute;
};

struct Form {
  std::string file;
  std::string heading;  // image row 1, columns 21-59
  std::vector<Run> headingRuns;
  std::vector<Field> fields;
  std::vector<Question> questions;  // the role's questions, image rows 15-20
};

inline std::vector<Field> PersonalFields() {
  const char* labels[] = {"Real Name: ", "Handle: ",   "Age: ",     "Street: ",     "Citty: ",   "Country: ",
                          "Voice nr.: ", "Date Nr.: ", "Fax nr: ", "Proffesion: ", "Computer: "};
  std::vector<Field> fields;
  for (int i = 0; i < 11; ++i) fields.push_back({54 + i, 18, 56, labels[i]});
  return fields;
}

inline const std::array<std::string, 11> kPersonalQuestions = {
    "REAl NAME  :", "HANdlE     :", "AGE        :", "StREEt     :", "CittY      :", "C0UNTRY    :",
    "V0iCE Nr.  :", "dAtA Nr.   :", "fAX Nr.    :", "PR0ffESi0N :", "C0MPUtER   :"};

inline Form MakeForm(std::string file, std::string heading, std::vector<Run> runs, std::vector<Field> role,
                     std::vector<Question> questions) {
  Form form{std::move(file), std::move(heading), std::move(runs), PersonalFields(), std::move(questions)};
  form.fields.insert(form.fields.end(), role.begin(), role.end());
  return form;
}

// By menu entry, 1 to 5.
inline const std::array<Form, 5> kForms = {
    MakeForm("coder.app", "i   W A N N E   B E   A   C O D E R  !!",
             {{21, 30, 0x08}, {31, 35, 0x07}, {36, 44, 0x0F}, {45, 49, 0x07}, {50, 59, 0x08}},
             {{66, 37, 37, "Languages: "},
              {67, 46, 28, "Time (democoding): "},
              {68, 25, 49, "Describe 1: "},
              {69, 25, 49, "Describe 2: "},
              {70, 25, 49, "Describe 3: "}},
             {{16, 4, "iN WhAT lANGUAGEz d0 Y0U C0dE ?"},
              {17, 4, "h0W l0NG ARE YA iNt0 C0diNG DEM0 StUff ?"},
              {18, 4, "dESCRibE Y0URSElf :"}}),
    MakeForm("music.app", "i   W A N N E   M A K E   M U S I C  !!",
             {{21, 30, 0x08}, {31, 36, 0x07}, {37, 46, 0x0F}, {47, 50, 0x07}, {51, 59, 0x08}},
             {{65, 35, 39, "Sort Of Music: "},
              {66, 33, 41, "Trackers: "},
              {67, 41, 33, "Time (musicmaking): "},
              {68, 25, 49, "Describe 1: "},
              {69, 25, 49, "Describe 2: "},
              {70, 25, 49, "Describe 3: "}},
             {{15, 4, "WhAt S0Rt MUSiC D0 Y0U MAkE ?"},
              {16, 4, "WhiCh tRACkERz D0 Y0U USE ?"},
              {17, 4, "h0W l0NG ARE YA iNt0 MAkiNG MUSIC ?"},
              {18, 4, "dESCRibE Y0URSElf :"}}),
    MakeForm("gfx.app", "i    W A N N E   D R A W   P I C S   !!",
             {{21, 31, 0x08}, {32, 37, 0x07}, {38, 47, 0x0F}, {48, 51, 0x07}, {52, 59, 0x08}},
             {{66, 40, 34, "Programs: "},
              {67, 47, 27, "Time (gfx): "},
              {68, 25, 49, "Describe 1: "},
              {69, 25, 49, "Describe 2: "},
              {70, 25, 49, "Describe 3: "}},
             {{16, 4, "WiCH PR0GRAMz D0 Y0U USE T0 DRAW ?"},
              {17, 4, "h0W l0NG ARE YA iNt0 dRAWiNG C0MPU PiCz ?"},
              {18, 4, "dESCRibE Y0URSElf :"}}),
    MakeForm("distro.app", "i    W A N N E   B E   D I S T R 0   !!",
             {{21, 31, 0x08}, {32, 37, 0x07}, {38, 45, 0x0F}, {46, 51, 0x07}, {52, 59, 0x08}},
             {{65, 18, 56, "Boardname: "},
              {66, 18, 17, "Node #: "},
              {66, 49, 25, "User #: "},
              {67, 20, 54, "Affils: "},
              {68, 24, 50, "Kinda board: "},
              {69, 24, 50, "Kinda Users: "},
              {70, 21, 53, "On-line hours: "}},
             {{15, 4, "b0ARdNAME  :"},
              {16, 4, "N0dEz #    :"},
              {16, 39, "USER # :"},
              {17, 4, "0thER Affilz :"},
              {18, 4, "WhAt kiNdA b0ARd :"},
              {19, 4, "WhAT kiNdA USERS :"},
              {20, 4, "0N-liNE h0URz :"}}),
    MakeForm("dunno.app", "i    W A N N E   B E ... D U N N 0   !!",
             {{21, 31, 0x08}, {32, 37, 0x07}, {38, 45, 0x0F}, {46, 51, 0x07}, {52, 59, 0x08}},
             {{65, 30, 44, "What (Line1): "},
              {66, 30, 44, "What (Line2): "},
              {67, 30, 44, "What (Line3): "},
              {68, 30, 44, "What (Line4): "},
              {69, 30, 44, "What (Line5): "},
              {70, 30, 44, ""}},
             {{15, 4, "WhAt D0 Y0U WANNE d0 ? :"}}),
};

inline const std::string kFooter = "D I Z U Z A R   R U l E z !!";  // image row 23, columns 27-54
inline const std::string kPrompt = "<ENTER> To Continue";           // row 74, columns 61-79

}  // namespace expected
