#ifndef ZENOBRA_FORMS_FORM_IMAGES_H
#define ZENOBRA_FORMS_FORM_IMAGES_H

#include "display/screen_image.h"

enum : Byte { kFormRows = 23 };

struct FormImage {
  const CellRun* heading;
  Byte headingRuns;
  const CellRun* questions;
  Byte questionRuns;
};

extern const FormImage CoderImage;
extern const FormImage MusicImage;
extern const FormImage GfxImage;
extern const FormImage DistroImage;
extern const FormImage DunnoImage;

// Builds the image, brackets aside, in the image buffer.
void DrawFormImage(const FormImage& image);

#endif
