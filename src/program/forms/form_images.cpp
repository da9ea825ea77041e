// The form screens, 23 rows each (display rows 51-73). All five share the
// frame and the personal questions; each has its own heading and questions.
// The brackets around the answers are drawn from the forms' field lists, so
// that every bracket pair frames exactly the cells its field uses.
#include "forms/form_images.h"

static const CellRun kFormFrame[] = {
    {1, 1, 0x0D, 0, "\xC9\xCD\xCD\xCD\xC4\xC4\xC4"},  // ╔═══───
    {1, 9, 0x05, 0, "\xC4\xC4 \xC4 \xF9 \xFA \xBF"},  // ── ─ ∙ · ┐
    {1, 62, 0x05, 0, "\xDA \xFA \xF9 \xC4 \xC4\xC4"},  // ┌ · ∙ ─ ──
    {1, 73, 0x0D, 0, "\xC4\xC4\xC4\xCD\xCD\xCD\xBB"},  // ───═══╗
    {2, 1, 0x0D, 0, "\xBA"},  // ║
    {2, 79, 0x0D, 0, "\xBA"},  // ║
    {3, 1, 0x0D, 0, "\xB3"},  // │
    {3, 79, 0x0D, 0, "\xB3"},  // │
    {21, 1, 0x0D, 0, "\xB3"},  // │
    {21, 79, 0x0D, 0, "\xB3"},  // │
    {22, 1, 0x0D, 0, "\xBA"},  // ║
    {22, 79, 0x0D, 0, "\xBA"},  // ║
    {2, 18, 0x05, 0, "\xC0"},  // └
    {2, 19, 0x05, 43, "\xC4"},  // ─
    {2, 62, 0x05, 0, "\xD9"},  // ┘
    {2, 31, 0x0D, 5, nullptr},
    {2, 36, 0x0F, 9, nullptr},
    {2, 45, 0x0D, 5, nullptr},
    {22, 18, 0x05, 0, "\xDA"},  // ┌
    {22, 19, 0x05, 43, "\xC4"},  // ─
    {22, 62, 0x05, 0, "\xBF"},  // ┐
    {22, 31, 0x0D, 5, nullptr},
    {22, 36, 0x0F, 9, nullptr},
    {22, 45, 0x0D, 5, nullptr},
    {4, 1, 0x05, 0, "|"},
    {4, 79, 0x05, 0, "|"},
    {5, 1, 0x05, 0, ":"},
    {5, 79, 0x05, 0, ":"},
    {6, 1, 0x05, 0, "\xF9"},  // ∙
    {6, 79, 0x05, 0, "\xF9"},  // ∙
    {7, 1, 0x05, 0, ":"},
    {7, 79, 0x05, 0, ":"},
    {8, 1, 0x05, 0, "|"},
    {8, 79, 0x05, 0, "|"},
    {9, 1, 0x05, 0, "\xB3"},  // │
    {9, 79, 0x05, 0, "\xB3"},  // │
    {10, 1, 0x05, 0, "\xB3"},  // │
    {10, 79, 0x05, 0, "\xB3"},  // │
    {11, 1, 0x05, 0, "\xB3"},  // │
    {11, 79, 0x05, 0, "\xB3"},  // │
    {12, 1, 0x05, 0, "\xB3"},  // │
    {12, 79, 0x05, 0, "\xB3"},  // │
    {13, 1, 0x05, 0, "\xB3"},  // │
    {13, 79, 0x05, 0, "\xB3"},  // │
    {14, 1, 0x05, 0, "\xB3"},  // │
    {14, 79, 0x05, 0, "\xB3"},  // │
    {15, 1, 0x05, 0, "\xB3"},  // │
    {15, 79, 0x05, 0, "\xB3"},  // │
    {16, 1, 0x05, 0, "|"},
    {16, 79, 0x05, 0, "|"},
    {17, 1, 0x05, 0, ":"},
    {17, 79, 0x05, 0, ":"},
    {18, 1, 0x05, 0, "\xF9"},  // ∙
    {18, 79, 0x05, 0, "\xF9"},  // ∙
    {19, 1, 0x05, 0, ":"},
    {19, 79, 0x05, 0, ":"},
    {20, 1, 0x05, 0, "|"},
    {20, 79, 0x05, 0, "|"},
    {23, 1, 0x0D, 0, "\xC8\xCD\xCD\xCD\xC4\xC4\xC4"},  // ╚═══───
    {23, 9, 0x05, 0, "\xC4\xC4 \xC4 \xF9 \xFA \xD9"},  // ── ─ ∙ · ┘
    {23, 27, 0x08, 0, "D I Z U Z A R   R U l E z !!"},
    {23, 31, 0x07, 6, nullptr},
    {23, 37, 0x0F, 8, nullptr},
    {23, 45, 0x07, 5, nullptr},
    {23, 62, 0x05, 0, "\xC0 \xFA \xF9 \xC4 \xC4\xC4"},  // └ · ∙ ─ ──
    {23, 73, 0x0D, 0, "\xC4\xC4\xC4\xCD\xCD\xCD\xBC"},  // ───═══╝
};
static const CellRun kPersonalQuestions[] = {
    {4, 4, 0x08, 0, "REAl NAME  :"},
    {5, 4, 0x08, 0, "HANdlE     :"},
    {6, 4, 0x08, 0, "AGE        :"},
    {7, 4, 0x08, 0, "StREEt     :"},
    {8, 4, 0x08, 0, "CittY      :"},
    {9, 4, 0x08, 0, "C0UNTRY    :"},
    {10, 4, 0x08, 0, "V0iCE Nr.  :"},
    {11, 4, 0x08, 0, "dAtA Nr.   :"},
    {12, 4, 0x08, 0, "fAX Nr.    :"},
    {13, 4, 0x08, 0, "PR0ffESi0N :"},
    {14, 4, 0x08, 0, "C0MPUtER   :"},
};
static const CellRun kCoderHeading[] = {
    {1, 21, 0x08, 0, "i   W A N N E   B E   A   C O D E R  !!"},
    {1, 31, 0x07, 5, nullptr},
    {1, 36, 0x0F, 9, nullptr},
    {1, 45, 0x07, 5, nullptr},
};
static const CellRun kCoderQuestions[] = {
    {16, 4, 0x08, 0, "iN WhAT lANGUAGEz d0 Y0U C0dE ?"},
    {17, 4, 0x08, 0, "h0W l0NG ARE YA iNt0 C0diNG DEM0 StUff ?"},
    {18, 4, 0x08, 0, "dESCRibE Y0URSElf :"},
};
static const CellRun kMusicHeading[] = {
    {1, 21, 0x08, 0, "i   W A N N E   M A K E   M U S I C  !!"},
    {1, 31, 0x07, 6, nullptr},
    {1, 37, 0x0F, 10, nullptr},
    {1, 47, 0x07, 4, nullptr},
};
static const CellRun kMusicQuestions[] = {
    {15, 4, 0x08, 0, "WhAt S0Rt MUSiC D0 Y0U MAkE ?"},
    {16, 4, 0x08, 0, "WhiCh tRACkERz D0 Y0U USE ?"},
    {17, 4, 0x08, 0, "h0W l0NG ARE YA iNt0 MAkiNG MUSIC ?"},
    {18, 4, 0x08, 0, "dESCRibE Y0URSElf :"},
};
static const CellRun kGfxHeading[] = {
    {1, 21, 0x08, 0, "i    W A N N E   D R A W   P I C S   !!"},
    {1, 32, 0x07, 6, nullptr},
    {1, 38, 0x0F, 10, nullptr},
    {1, 48, 0x07, 4, nullptr},
};
static const CellRun kGfxQuestions[] = {
    {16, 4, 0x08, 0, "WiCH PR0GRAMz D0 Y0U USE T0 DRAW ?"},
    {17, 4, 0x08, 0, "h0W l0NG ARE YA iNt0 dRAWiNG C0MPU PiCz ?"},
    {18, 4, 0x08, 0, "dESCRibE Y0URSElf :"},
};
static const CellRun kDistroHeading[] = {
    {1, 21, 0x08, 0, "i    W A N N E   B E   D I S T R 0   !!"},
    {1, 32, 0x07, 6, nullptr},
    {1, 38, 0x0F, 8, nullptr},
    {1, 46, 0x07, 6, nullptr},
};
static const CellRun kDistroQuestions[] = {
    {15, 4, 0x08, 0, "b0ARdNAME  :"},
    {16, 4, 0x08, 0, "N0dEz #    :"},
    {16, 39, 0x08, 0, "USER # :"},
    {17, 4, 0x08, 0, "0thER Affilz :"},
    {18, 4, 0x08, 0, "WhAt kiNdA b0ARd :"},
    {19, 4, 0x08, 0, "WhAT kiNdA USERS :"},
    {20, 4, 0x08, 0, "0N-liNE h0URz :"},
};
static const CellRun kDunnoHeading[] = {
    {1, 21, 0x08, 0, "i    W A N N E   B E ... D U N N 0   !!"},
    {1, 32, 0x07, 6, nullptr},
    {1, 38, 0x0F, 8, nullptr},
    {1, 46, 0x07, 6, nullptr},
};
static const CellRun kDunnoQuestions[] = {
    {15, 4, 0x08, 0, "WhAt D0 Y0U WANNE d0 ? :"},
};

const FormImage CoderImage = {kCoderHeading, sizeof kCoderHeading / sizeof kCoderHeading[0], kCoderQuestions,
                              sizeof kCoderQuestions / sizeof kCoderQuestions[0]};
const FormImage MusicImage = {kMusicHeading, sizeof kMusicHeading / sizeof kMusicHeading[0], kMusicQuestions,
                              sizeof kMusicQuestions / sizeof kMusicQuestions[0]};
const FormImage GfxImage = {kGfxHeading, sizeof kGfxHeading / sizeof kGfxHeading[0], kGfxQuestions,
                            sizeof kGfxQuestions / sizeof kGfxQuestions[0]};
const FormImage DistroImage = {kDistroHeading, sizeof kDistroHeading / sizeof kDistroHeading[0], kDistroQuestions,
                               sizeof kDistroQuestions / sizeof kDistroQuestions[0]};
const FormImage DunnoImage = {kDunnoHeading, sizeof kDunnoHeading / sizeof kDunnoHeading[0], kDunnoQuestions,
                              sizeof kDunnoQuestions / sizeof kDunnoQuestions[0]};

void DrawFormImage(const FormImage& image) {
  ClearImage(kFormRows);
  DrawRuns(kFormFrame);
  DrawRuns(kPersonalQuestions);
  DrawRuns(image.heading, image.headingRuns);
  DrawRuns(image.questions, image.questionRuns);
}
