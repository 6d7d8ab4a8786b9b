#pragma once
// The sprite names a scene's file and the prefabs it places name directly: the pictures its
// first frame most likely draws. A quiet best guess for warming up (faulty files give what
// they can); the real load reports faults.
#include <string>
#include <string_view>
#include <vector>

namespace qe {

std::vector<std::string> ScenePictureNames(const std::string& assetsDir, std::string_view scene);

}  // namespace qe
