/*
 * Defines the SDL_image pointers and the library that binds them, both from one list so neither
 * misses a function.
 */
#include "engine/render/ImageLibrary.h"

namespace qe {
inline namespace image_library {
QE_IMAGE_FUNCTIONS(QE_LAZY_DECLARE)
}  // namespace image_library

namespace {
LazyLibrary imageLibrary("libSDL2_image-2.0.so.0", [](LazyLibrary& lib) { QE_IMAGE_FUNCTIONS(QE_LAZY_BIND) });
}  // namespace

bool ImageLibraryReady() { return imageLibrary.Ready(); }
}  // namespace qe
