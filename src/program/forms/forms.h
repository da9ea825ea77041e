// The five application forms, one for each menu entry.
#ifndef ZENOBRA_FORMS_FORMS_H
#define ZENOBRA_FORMS_FORMS_H

// The application files, in the current directory, one for each form.
inline constexpr char kCoderFile[] = "coder.app";
inline constexpr char kMusicFile[] = "music.app";
inline constexpr char kGfxFile[] = "gfx.app";
inline constexpr char kDistroFile[] = "distro.app";
inline constexpr char kDunnoFile[] = "dunno.app";

void CoderForm();
void MusicForm();
void GfxForm();
void DistroForm();
void DunnoForm();

#endif
