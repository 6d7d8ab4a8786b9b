#pragma once
// What the three promotion components share: the rotation through a list of game keys with its
// counter in the store, the store link with its referrer, the frame colour, the document.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/json/Json.h"

enum class TypeOfAds : int32_t { count = 0, time = 1 };

namespace CrossPromoSupport {

struct Pick {
  bool ignore = false;  // the own game is the only one: nothing to show in this run
  bool empty = false;   // no usable key at the position (a hole in the list): nothing to show
  std::string key;
  int position = 0;
};

// The next game of `list` (position 0 is never used) with its counter under `counterKey`,
// skipping `ownKey`. Moves the counter on. A list shorter than 2 gives `empty`.
Pick PickNext(const qe::JsonValue& list, std::string_view counterKey, std::string_view ownKey);

// The "enable" member as text ("1", "2"); "" when it is missing or neither text nor a number.
std::string EnableText(const qe::JsonValue& v);

// "#" + digits as an HTML colour: RRGGBB, RRGGBBAA, RGB or RGBA; nothing when it does not parse.
std::optional<qe::Color> ParseHtmlColor(std::string_view text);

// Store ids join a link only when made of letters, digits, "." and "_" (not empty, not too long).
bool IsStoreId(std::string_view id);

// Store page + id + referrer; "" when the id is refused.
std::string StoreLink(std::string_view id, std::string_view referrer);
std::string IconReferrer(std::string_view gameId);
std::string PanelReferrer(std::string_view currentGameName);
std::string BootUpReferrer(std::string_view gameId);

// Hands the link to the links manager when one is in the scene, else to the platform.
void OpenLink(const std::string& link);

// Downloads the promotion document (the address is a setting); `done` gets nothing on any
// fault (one log line naming the document). Runs on the main thread in a later frame.
void FetchDocument(std::function<void(std::optional<qe::JsonValue>)> done);

// The document's name in log lines (its address).
std::string DocumentName();

// A game's member of the document: root . key . device . member ("" / null when missing).
qe::JsonValue GameMember(const qe::JsonValue& doc, std::string_view key, std::string_view device, std::string_view member);

// The level rule of the icon and the panel: false during stage 1, levels 1 to 7.
bool PastTutorialLevels();

}  // namespace CrossPromoSupport
