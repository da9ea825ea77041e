// The title screen, 21 rows (display rows 26-46), and the menu's entries.
#include "shell/title.h"

const CellRun TitleImage[] = {
    {1, 21, 0x07, 0, "\xC4\xC4\xCD "},  // ──═ 
    {1, 25, 0x08, 0, "\xE9N\xE4 GR\xE9\x9AP, \xE9\xA5\xE4 G\xE8\x8FL: TH\xE4 T\xE9P!!"},  // ΘNΣ GRΘÜP, ΘÑΣ GΦÅL: THΣ TΘP!!
    {1, 35, 0x0E, 11, nullptr},
    {1, 46, 0x04, 10, nullptr},
    {1, 56, 0x07, 0, "\xCD\xC4\xC4"},  // ═──
    {2, 22, 0x08, 36, "\xDC"},  // ▄
    {8, 22, 0x08, 36, "\xDF"},  // ▀
    {3, 22, 0x08, 0, "\xB2"},  // ▓
    {3, 57, 0x08, 0, "\xB2"},  // ▓
    {4, 22, 0x07, 0, "\xB1"},  // ▒
    {4, 57, 0x07, 0, "\xB1"},  // ▒
    {5, 22, 0x07, 0, "\xB1"},  // ▒
    {5, 57, 0x07, 0, "\xB1"},  // ▒
    {6, 1, 0x0B, 19, "\xDB"},  // █
    {6, 20, 0x07, 0, "\xB2\xB2\xB1"},  // ▓▓▒
    {6, 57, 0x07, 0, "\xB1\xB2\xB2"},  // ▒▓▓
    {6, 60, 0x0B, 19, "\xDB"},  // █
    {7, 1, 0x09, 19, "\xC4"},  // ─
    {7, 20, 0x09, 0, "\xF9\xFA"},  // ∙·
    {7, 22, 0x08, 0, "\xB2"},  // ▓
    {7, 57, 0x08, 0, "\xB2"},  // ▓
    {7, 58, 0x09, 0, "\xFA\xF9"},  // ·∙
    {7, 60, 0x09, 19, "\xC4"},  // ─
    {3, 24, 0x03, 0, "\xC4\xC4\xC4\xBF \xDA\xC4\xC4 \xC2\xBF \xC2 \xDA\xC4\xC4\xBF \xDA\xC4\xC4\xBF \xDA\xC4\xBF \xDA\xC4\xC4\xBF"},  // ───┐ ┌── ┬┐ ┬ ┌──┐ ┌──┐ ┌─┐ ┌──┐
    {4, 24, 0x03, 0, "  \xDA\xD9\xB0\xB3  \xB0\xB3\xC0\xBF\xB3\xB0\xB3  \xB3\xB0\xB3  \xB3\xB0\xB3 \xB3\xB0\xB3  \xB3"},  //   ┌┘░│  ░│└┐│░│  │░│  │░│ │░│  │
    {4, 28, 0x01, 1, nullptr},
    {4, 32, 0x01, 1, nullptr},
    {4, 37, 0x01, 1, nullptr},
    {4, 42, 0x01, 1, nullptr},
    {4, 47, 0x01, 1, nullptr},
    {4, 51, 0x01, 1, nullptr},
    {5, 24, 0x03, 0, " \xDA\xD9 \xB0\xC3\xC4 \xB0\xB3 \xB3\xB3\xB0\xB3  \xB3\xB0\xC3\xC4\xC4\xB4\xB0\xC3\xC2\xD9\xB0\xC3\xC4\xC4\xB4"},  //  ┌┘ ░├─ ░│ ││░│  │░├──┤░├┬┘░├──┤
    {5, 28, 0x01, 1, nullptr},
    {5, 32, 0x01, 1, nullptr},
    {5, 37, 0x01, 1, nullptr},
    {5, 42, 0x01, 1, nullptr},
    {5, 47, 0x01, 1, nullptr},
    {5, 51, 0x01, 1, nullptr},
    {6, 24, 0x03, 0, "\xDA\xD9  \xB0\xB3  \xB0\xB3 \xC0\xB4\xB0\xB3  \xB3\xB0\xB3  \xB3\xB0\xB3\xC0\xBF\xB0\xB3  \xB3"},  // ┌┘  ░│  ░│ └┤░│  │░│  │░│└┐░│  │
    {6, 28, 0x01, 1, nullptr},
    {6, 32, 0x01, 1, nullptr},
    {6, 37, 0x01, 1, nullptr},
    {6, 42, 0x01, 1, nullptr},
    {6, 47, 0x01, 1, nullptr},
    {6, 51, 0x01, 1, nullptr},
    {7, 24, 0x03, 0, "\xC0\xC4\xC4\xC4 \xC0\xC4\xC4 \xC1  \xC1 \xC0\xC4\xC4\xD9 \xC0\xC4\xC4\xD9 \xC1 \xC1 \xC1  \xC1"},  // └─── └── ┴  ┴ └──┘ └──┘ ┴ ┴ ┴  ┴
    {9, 24, 0x09, 0, "A P P L I C A T I O N    F O R M"},
    {11, 13, 0x03, 0, "If You Wanne Join ZENOBRA On Their Journey To The Top,"},
    {11, 13, 0x0B, 1, nullptr},
    {11, 16, 0x0B, 1, nullptr},
    {11, 20, 0x0B, 1, nullptr},
    {11, 26, 0x0B, 1, nullptr},
    {11, 31, 0x0B, 7, nullptr},
    {11, 39, 0x0B, 1, nullptr},
    {11, 42, 0x0B, 1, nullptr},
    {11, 48, 0x0B, 1, nullptr},
    {11, 56, 0x0B, 1, nullptr},
    {11, 59, 0x0B, 1, nullptr},
    {11, 63, 0x0B, 1, nullptr},
    {12, 14, 0x03, 0, "Then Fill In The Application Form Of Your Choice..."},
    {12, 14, 0x0B, 1, nullptr},
    {12, 19, 0x0B, 1, nullptr},
    {12, 24, 0x0B, 1, nullptr},
    {12, 27, 0x0B, 1, nullptr},
    {12, 31, 0x0B, 1, nullptr},
    {12, 43, 0x0B, 1, nullptr},
    {12, 48, 0x0B, 1, nullptr},
    {12, 51, 0x0B, 1, nullptr},
    {12, 56, 0x0B, 1, nullptr},
    {13, 10, 0x03, 0, "And Upload It To Our WHQ (The Neon Abyss \xEC +49-89-555-0172 \xEC 24/24)"},  // And Upload It To Our WHQ (The Neon Abyss ∞ +49-89-555-0172 ∞ 24/24)
    {13, 10, 0x0B, 1, nullptr},
    {13, 14, 0x0B, 1, nullptr},
    {13, 21, 0x0B, 1, nullptr},
    {13, 24, 0x0B, 1, nullptr},
    {13, 27, 0x0B, 1, nullptr},
    {13, 31, 0x0B, 3, nullptr},
    {13, 36, 0x0B, 1, nullptr},
    {13, 40, 0x0B, 1, nullptr},
    {13, 45, 0x0B, 1, nullptr},
    {13, 53, 0x0B, 15, nullptr},
    {13, 71, 0x0B, 5, nullptr},
    {15, 10, 0x07, 0, "\xC9\xCD\xC4\xC4\xC4\xC4\xC4 \xC4\xC4 \xC4 \xF9 \xFA \xF9 \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 \xFA \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 \xF9 \xFA \xF9 \xC4 \xC4\xC4 \xC4\xC4\xC4\xC4\xCD\xBB"},  // ╔═───── ── ─ ∙ · ∙ ────────── · ────────── ∙ · ∙ ─ ── ────═╗
    {15, 10, 0x0F, 2, nullptr},
    {15, 35, 0x08, 11, nullptr},
    {15, 68, 0x0F, 2, nullptr},
    {21, 10, 0x07, 0, "\xC8\xCD\xC4\xC4\xC4\xC4\xC4 \xC4\xC4 \xC4 \xF9 \xFA \xF9 \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 \xFA \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 \xF9 \xFA \xF9 \xC4 \xC4\xC4 \xC4\xC4\xC4\xC4\xCD\xBC"},  // ╚═───── ── ─ ∙ · ∙ ────────── · ────────── ∙ · ∙ ─ ── ────═╝
    {21, 10, 0x0F, 2, nullptr},
    {21, 35, 0x08, 11, nullptr},
    {21, 68, 0x0F, 2, nullptr},
    {16, 10, 0x07, 0, "\xB3"},  // │
    {16, 69, 0x07, 0, "\xB3"},  // │
    {16, 38, 0x08, 0, "C0dER"},
    {17, 10, 0x08, 0, "\xB3"},  // │
    {17, 69, 0x08, 0, "\xB3"},  // │
    {17, 36, 0x08, 0, "MUzAkdUdE"},
    {18, 10, 0x08, 0, ":"},
    {18, 69, 0x08, 0, ":"},
    {18, 35, 0x08, 0, "GfX. ARtiST"},
    {19, 10, 0x08, 0, "\xB3"},  // │
    {19, 69, 0x08, 0, "\xB3"},  // │
    {19, 35, 0x08, 0, "diStR0 SitE"},
    {20, 10, 0x07, 0, "\xB3"},  // │
    {20, 69, 0x07, 0, "\xB3"},  // │
    {20, 33, 0x08, 0, "S0MEthiNG ElSE?"},
};
const Word kTitleImageRuns = sizeof(TitleImage) / sizeof(TitleImage[0]);

// The 0 in C0dER, DiStR0 and S0MEthiNG is the digit zero. Entry 4 is shown
// with a small d on the title until the highlight first passes over it.
const char MenuLabels[kMenuEntries][kMenuLabelLength + 1] = {
    {"                          C0dER                         "},
    {"                        MUzAkdUdE                       "},
    {"                       GfX. ARtiST                      "},
    {"                       DiStR0 SitE                      "},
    {"                     S0MEthiNG ElSE?                    "},
};
