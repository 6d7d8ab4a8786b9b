// libFuzzer entry for the scene target (see Targets.h).
#include "fuzz/Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::Scene(data, size); }
