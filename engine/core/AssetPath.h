#pragma once
// Names that data files give for other assets ("animals/Owl", "ui/panel", "Level3") become
// paths below one assets folder. A name from data is outside input: it must stay below its
// folder, so an absolute path, a ".." part, an empty part, a backslash or a control character
// is refused, and so is a '/' where the kind of asset has no subfolders.
#include <string>
#include <string_view>

namespace qe {

// "" when `name` is a safe asset name, otherwise what is wrong with it.
std::string CheckAssetName(std::string_view name, bool allowSubfolders = true);

// assetsDir/folder/name + extension, or "" (and `why` set) when the name is refused.
std::string AssetFile(std::string_view assetsDir, std::string_view folder, std::string_view name,
                      std::string_view extension, bool allowSubfolders = true, std::string* why = nullptr);

}  // namespace qe
