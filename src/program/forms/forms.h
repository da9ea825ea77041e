// The five application forms, one for each menu entry.
#ifndef ZENOBRA_FORMS_FORMS_H
#define ZENOBRA_FORMS_FORMS_H

void CoderForm();
void MusicForm();
void GfxForm();
void DistroForm();
void DunnoForm();

#endif
