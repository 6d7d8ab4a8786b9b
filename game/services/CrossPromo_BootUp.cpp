/*
 * Counts the starts of the game and, once enough have passed, loads one promotion picture and
 * raises the banner. Control runs through callbacks: Start fetches the document, DocumentArrived
 * picks a game and requests its picture, and the picture's arrival sets `nativeAdIsLoaded`. Update
 * compares that flag with the banner's active state each frame and shows or hides it to match.
 * Closing sets `closed_`, which ends this polling and turns away a picture still on its way.
 */
#include "game/services/CrossPromo_BootUp.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/WebPicture.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/screens/Menu.h"
#include "game/services/CrossPromoSupport.h"

using namespace CrossPromoSupport;

namespace {
// The banner is the menu manager's promotion screen: through its Menu, so that screen knows it is up.
void SetShown(qe::GameObject* go, bool on) {
  if (Menu* m = go->GetComponent<Menu>()) {
    on ? m->Show() : m->Hide();
    return;
  }
  go->SetActive(on);
}
}  // namespace

void CrossPromo_BootUp::Verbose(const std::string& line) const {
  if (verbose) qe::Log::Info("[BOOTUPPROMO] " + line);
}

// A stored 0 becomes 1 and a stored 1 becomes 2, both returning without a download. From a stored
// 2 on the document is fetched, and the count stays at 2.
void CrossPromo_BootUp::Start() {
  Verbose(std::string("Orientation ") + (orientation == Orientation::Portrait ? "Portrait" : "Landscape"));
  const int starts = qe::PlayerPrefs::GetInt("bootup_promo");
  if (starts < 2) {
    // A damaged negative count starts again from the first start.
    const int next = starts < 0 ? 1 : starts + 1;
    qe::PlayerPrefs::SetInt("bootup_promo", next);
    Verbose("Should not load textures - " + std::to_string(next));
    return;
  }
  if (starts > 2) qe::PlayerPrefs::SetInt("bootup_promo", 2);
  Verbose("Should load textures");
  // The answer comes after Start has returned, when the component may be gone, so the callback
  // holds a reference and tests it.
  qe::Ref<CrossPromo_BootUp> self(this);
  FetchDocument([self](std::optional<qe::JsonValue> doc) {
    if (CrossPromo_BootUp* me = self.get(); me && doc) me->DocumentArrived(*doc);
  });
}

void CrossPromo_BootUp::DocumentArrived(const qe::JsonValue& doc) {
  itemData = doc;
  const std::string enable = EnableText(GameMember(doc, game_id, device, "bootup_promo")["enable"]);
  if (enable.empty())
    qe::Log::Error("file: " + DocumentName() + ": " + game_id + "/" + device + "/bootup_promo/enable: missing or not a text");
  Pick pick;
  // "1" rotates through this game's own list and "2" through the shared one. Each has its own
  // counter, so switching modes does not disturb the other's place. Any other text shows nothing.
  if (enable == "1") {
    Verbose("bootup promo is enabled");
    const qe::JsonValue list = GameMember(doc, game_id, device, "bootup_promo")["games"];
    // Position 0 is never used, so the logged count is one less than the list's length.
    Verbose("games in promo - " + std::to_string(list.IsArray() ? int(list.Count()) - 1 : 0));
    pick = PickNext(list, "big_promo_game_count", game_id);
  } else if (enable == "2") {
    Verbose("bootup promo is enabled");
    const qe::JsonValue list = doc["_veskgames"][device]["games"];
    Verbose("games in promo - " + std::to_string(list.IsArray() ? int(list.Count()) - 1 : 0));
    pick = PickNext(list, "main_promo_game_count", game_id);
  } else {
    return;
  }
  if (pick.ignore) ignore = true;
  if (ignore) return;
  if (pick.empty) {
    qe::Log::Error("file: " + DocumentName() + ": " + game_id + "/" + device + "/bootup_promo/games: no game to show");
    return;
  }
  Verbose("Curent game to load is " + pick.key);
  const char* member = orientation == Orientation::Portrait ? "image_portrait" : "image_landscape";
  const std::string image = GameMember(doc, pick.key, device, member).AsString();
  const std::string id = GameMember(doc, pick.key, device, "id").AsString();
  Verbose("image - " + image);
  Verbose("link - " + id);
  // Both are checked before the download, so a picture is never fetched for a game whose store
  // page could not be opened.
  if (image.empty() || !IsStoreId(id)) {
    qe::Log::Error("file: " + DocumentName() + ": " + pick.key + "/" + device + ": no usable " + member + " or id");
    return;
  }
  link = id;
  qe::Ref<CrossPromo_BootUp> self(this);
  qe::WebPicture::Fetch(image, [self, image](const qe::WebPictureResult& r) {
    CrossPromo_BootUp* me = self.get();
    if (!r.ok()) {
      qe::Log::Error("file: " + image + ": " + r.message);
      return;
    }
    // The picture has no owner if the component is gone or the banner was closed meanwhile, so it
    // is released here. Otherwise `nativeAdSprite` keeps it until OnDestroy.
    if (!me || me->closed_) {
      qe::WebPicture::Release(r.sprite);
      return;
    }
    me->nativeAdSprite = r.sprite;
    if (qe::Image* img = me->icon.get()) img->sprite = r.sprite;
    me->nativeAdIsLoaded = true;
    me->Verbose("image Loaded");
  });
}

void CrossPromo_BootUp::Update() {
  qe::GameObject* go = crossPromo.get();
  if (!go || closed_) return;
  // The state is changed only when it differs, so Show and Hide are not called again every frame.
  if (go->activeSelf() != nativeAdIsLoaded) SetShown(go, nativeAdIsLoaded);
}

void CrossPromo_BootUp::OnDestroy() {
  if (!nativeAdSprite.empty()) qe::WebPicture::Release(nativeAdSprite);
}

void CrossPromo_BootUp::BT_Click() {
  if (!link.empty()) OpenLink(StoreLink(link, BootUpReferrer(game_id)));
  // A tap on the banner leaves for the store; it is done for this start.
  BT_Close(crossPromo.get());
}

void CrossPromo_BootUp::BT_Close(qe::GameObject* go) {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
  if (go) SetShown(go, false);
  // The loaded flag stays true after a close, so without `closed_` the next Update would raise the
  // banner again. Closing some other object leaves the banner running.
  if (go == crossPromo.get()) closed_ = true;
}

void CrossPromo_BootUp::Describe(qe::Reflect<CrossPromo_BootUp> r) {
  QE_FIELD(r, verbose);
  QE_FIELD(r, orientation);
  QE_FIELD(r, crossPromo);
  QE_FIELD(r, icon);
  QE_FIELD(r, link);
  QE_FIELD(r, game_id);
  QE_FIELD(r, device);
  QE_METHOD(r, BT_Click);
  QE_METHOD(r, BT_Close);
}
