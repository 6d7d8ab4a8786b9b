// The store tests and tools use: the memory copy and nothing behind it.
#include "engine/store/PrefsMirror.h"

namespace qe {
namespace {

class MemoryStore final : public PrefsMirror {
 public:
  MemoryStore() : PrefsMirror(/*keepLog=*/false) {}
  void CommitFrame() override {}
  void Save() override {}
};

}  // namespace

std::unique_ptr<KeyValueStore> MakeMemoryStore() { return std::make_unique<MemoryStore>(); }

}  // namespace qe
