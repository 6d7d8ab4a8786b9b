#pragma once
// The GL libraries a window's renderer opens, opened ahead of it on the preload worker.
//
// SDL opens GL only when the renderer is made, and GL then opens the GPU driver: with the
// compiler under it, the largest load of a start (20 ms and more on two cores), all of it under
// the loader's one lock. Opened beside the engine's making instead, those later opens find
// everything loaded. A guess that turns out wrong costs the worker's time, never the start.
#include <string>

namespace qe {

// Mesa's GPU driver as Mesa would open it: the first folder of LIBGL_DRIVERS_PATH, else "dri"
// beside Mesa's GL library; `vendorLibrary` is that library's handle. Empty when there is none:
// a newer Mesa links its driver into the GL library itself.
std::string MesaDriverFile(void* vendorLibrary);

// Opens GL, Mesa's GL library and its driver, and keeps them open (the renderer keeps them
// too). Skips Mesa's part where NVIDIA's own GL runs, and all of it for a software renderer.
void WarmGpuDriver();

}  // namespace qe
