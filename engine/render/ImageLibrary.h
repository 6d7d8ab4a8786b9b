#pragma once
// SDL_image, opened on first use: a start decodes no PNG or JPEG, and the library brings seven
// of its own. Inside namespace qe the calls reach these pointers; check ImageLibraryReady() first.
#include <SDL_image.h>

#include "engine/core/LazyLibrary.h"

#define QE_IMAGE_FUNCTIONS(X) X(IMG_Init) X(IMG_Load) X(IMG_Load_RW) X(IMG_LoadTyped_RW) X(IMG_SavePNG)

namespace qe {
inline namespace image_library {
QE_IMAGE_FUNCTIONS(QE_LAZY_EXTERN)
}  // namespace image_library

// False (logged once) when SDL_image cannot be opened.
bool ImageLibraryReady();
}  // namespace qe
