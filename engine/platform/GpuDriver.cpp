#include "engine/platform/GpuDriver.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace qe {

std::string MesaDriverFile(void* vendorLibrary) {
  std::string dir;
  // Mesa ignores the variable in a program running with raised rights; so do we.
  const char* env = getuid() == geteuid() ? std::getenv("LIBGL_DRIVERS_PATH") : nullptr;
  if (env && *env) {
    const std::string_view list(env);
    dir = std::string(list.substr(0, list.find(':')));
  } else {
    char origin[PATH_MAX];
    if (!vendorLibrary || dlinfo(vendorLibrary, RTLD_DI_ORIGIN, origin) != 0) return {};
    dir = std::string(origin) + "/dri";
  }
  // Every name of Mesa's driver is one file (one library to the loader, whichever name GL
  // asks for on this machine's GPU); the software one is there on every install.
  std::string file = dir + "/swrast_dri.so";
  struct stat st;
  if (dir.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return file;
}

void WarmGpuDriver() {
  if (const char* asked = std::getenv("SDL_RENDER_DRIVER"); asked && std::string_view(asked) == "software") return;
  // SDL's own name for GL on this system; the handles stay open, as the renderer's do.
  if (!dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL)) return;
  if (access("/proc/driver/nvidia", F_OK) == 0) return;
  void* mesa = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!mesa) return;
  if (const std::string driver = MesaDriverFile(mesa); !driver.empty()) dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace qe
