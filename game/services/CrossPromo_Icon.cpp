/*
 * Shows a rotating promotion icon whose game, colour and picture come from the downloaded
 * document. CheckGame decides on each enable whether a new game is due, LoadGame picks it and
 * requests the picture, and PictureArrived installs it. Enable and download can finish in either
 * order: `wantGame_` remembers a request made before the document came, and the download's
 * callback then serves it. Update alone switches the icon's object, from the enable text, the
 * loaded flag and the level rule.
 */
#include "game/services/CrossPromo_Icon.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/WebPicture.h"
#include "engine/time/WallClock.h"
#include "game/core/GameManager.h"

using namespace CrossPromoSupport;

void CrossPromo_Icon::Verbose(const std::string& line) const {
  if (verbose) qe::Log::Info("[CROSSPROMO] " + line);
}

void CrossPromo_Icon::Awake() {
  Verbose("cross promo is inited");
  ResetTimer();
}

void CrossPromo_Icon::OnEnable() { CheckGame(); }

void CrossPromo_Icon::Start() { DownloadDocument(); }

// Clearing the loaded flag makes Update hide the icon until the next picture is in.
void CrossPromo_Icon::ResetTimer() {
  Verbose("Reset Timer");
  ++timerCount;
  nativeAdIsLoaded = false;
  startTime = qe::Clock::NowUnixMicros() + int64_t(adsDelay) * 1'000'000;
}

void CrossPromo_Icon::CheckGame() {
  Verbose("Checking if should load new game");
  if (typeOfAds == TypeOfAds::time) {
    if (qe::Clock::NowUnixMicros() >= startTime) {
      ResetTimer();
      LoadGame();
    } else {
      Verbose("Timer is stil working ");
      // Awake's reset brings `timerCount` to 1, and a LoadGame that passes its first checks raises
      // it to at least 2. The first game thus loads without waiting for the deadline, and later
      // enables keep it until the time is up.
      if (timerCount <= 1) LoadGame();
    }
    return;
  }
  nativeAdIsLoaded = false;
  LoadGame();
}

void CrossPromo_Icon::DownloadDocument() {
  // Start and LoadGame can both ask for the document; one running request serves them both.
  if (documentInFlight_) return;
  documentInFlight_ = true;
  qe::Ref<CrossPromo_Icon> self(this);
  FetchDocument([self](std::optional<qe::JsonValue> doc) {
    CrossPromo_Icon* me = self.get();
    if (!me) return;
    // Cleared before the result is looked at, so a failed download can be tried again. The failure
    // leaves an earlier document in place.
    me->documentInFlight_ = false;
    if (!doc) return;
    me->itemData = std::move(doc);
    const qe::JsonValue own = GameMember(*me->itemData, me->game_id, me->device, "cross_promo");
    me->isEnable = EnableText(own["enable"]);
    if (me->isEnable.empty()) {
      // Missing or of no usable type: the promotion is off, never "null" on screen.
      qe::Log::Error("file: " + DocumentName() + ": " + me->game_id + "/" + me->device + "/cross_promo/enable: missing or not a text");
      me->isEnable = "0";
    }
    // An enable came before the document: show its game now that the document is here.
    if (me->wantGame_ && me->isEnable == "1" && me->gameObject()->activeInHierarchy()) {
      me->wantGame_ = false;
      me->LoadGame();
    }
  });
}

bool CrossPromo_Icon::IsLevelCorrect() const { return !isShowAfterTutorial || PastTutorialLevels(); }

void CrossPromo_Icon::LoadGame() {
  const bool levelOk = IsLevelCorrect();
  if (isEnable != "1" || !levelOk || !itemData) {
    Verbose("Will not load [isEnable == " + isEnable + " && IsLevelCorrect() " + (levelOk ? "True" : "False") + "]");
    if (!itemData) wantGame_ = true;
    // A promotion that is switched off asks for the document again, so a later change of "enable"
    // is noticed. A refusal by the level rule alone downloads nothing.
    if (!itemData || isEnable != "1") DownloadDocument();
    return;
  }
  wantGame_ = false;
  Verbose("loading new game");
  ++timerCount;
  const qe::JsonValue list = GameMember(*itemData, game_id, device, "cross_promo")["games"];
  Verbose("games in promo - " + std::to_string(list.IsArray() ? int(list.Count()) - 1 : 0));
  Pick pick = PickNext(list, "cross_promo_game_count", game_id);
  if (pick.ignore) ignore = true;
  // Once set, `ignore` is not cleared here, so later loads stop at this point too.
  if (ignore) return;
  if (pick.empty) {
    qe::Log::Error("file: " + DocumentName() + ": " + game_id + "/" + device + "/cross_promo/games: no game to show");
    return;
  }
  Verbose("Curent game to load is " + pick.key);
  const std::string image = GameMember(*itemData, pick.key, device, "image_icon").AsString();
  const std::string id = GameMember(*itemData, pick.key, device, "id").AsString();
  Verbose("image - " + image);
  Verbose("link - " + id);
  if (image.empty() || !IsStoreId(id)) {
    qe::Log::Error("file: " + DocumentName() + ": " + pick.key + "/" + device + ": no usable image_icon or id");
    return;
  }
  link = id;
  const std::string colour = GameMember(*itemData, pick.key, device, "frame_color").AsString();
  Verbose("color - " + colour);
  // The document gives the colour without "#". Text that does not parse leaves the frame as it
  // was.
  if (auto c = ParseHtmlColor("#" + colour)) {
    if (qe::Image* b = buttonColor.get()) b->color = *c;
    if (qe::Image* o = outlineColor.get()) o->color = *c;
  }
  // If load 2 starts while the picture of load 1 is still on its way, picture 1 arrives with
  // generation 1 against 2 and is released instead of replacing the newer game.
  const uint32_t generation = ++loadGeneration_;
  qe::Ref<CrossPromo_Icon> self(this);
  qe::WebPicture::Fetch(image, [self, generation, image](const qe::WebPictureResult& r) {
    CrossPromo_Icon* me = self.get();
    if (!r.ok()) {
      qe::Log::Error("file: " + image + ": " + r.message);
      // A late failure of an older load must not hide the picture of a newer one.
      if (me && generation == me->loadGeneration_) me->nativeAdIsLoaded = false;
      qe::WebPicture::Release(r.sprite);
      return;
    }
    if (!me || generation != me->loadGeneration_) {
      qe::WebPicture::Release(r.sprite);
      return;
    }
    me->PictureArrived(r.sprite);
  });
}

void CrossPromo_Icon::PictureArrived(const qe::SpriteRef& sprite) {
  // The old picture is released unless the new one is the same sprite, which would otherwise be
  // given up while on screen.
  if (!nativeAdSprite.empty() && nativeAdSprite != sprite) qe::WebPicture::Release(nativeAdSprite);
  nativeAdSprite = sprite;
  if (qe::Image* img = gameIcon.get()) img->sprite = sprite;
  nativeAdIsLoaded = true;
}

void CrossPromo_Icon::Update() {
  if (!GameManager::instance) return;
  qe::GameObject* go = crossPromo.get();
  if (!go) return;
  // Evaluated each frame, so the icon follows the level rule without a new enable.
  const bool show = isEnable == "1" && nativeAdIsLoaded && IsLevelCorrect();
  if (go->activeSelf() != show) go->SetActive(show);
}

void CrossPromo_Icon::OnDestroy() {
  if (!nativeAdSprite.empty()) qe::WebPicture::Release(nativeAdSprite);
}

void CrossPromo_Icon::BT_Click() {
  if (link.empty()) return;
  // The campaign names this game, not the promoted one.
  OpenLink(StoreLink(link, IconReferrer(game_id)));
}

void CrossPromo_Icon::Describe(qe::Reflect<CrossPromo_Icon> r) {
  QE_FIELD(r, verbose);
  QE_FIELD(r, game_id);
  QE_FIELD(r, isShowAfterTutorial);
  QE_FIELD(r, crossPromo);
  QE_FIELD(r, typeOfAds);
  QE_FIELD(r, adsDelay).Range(0, 86400 * 7);
  QE_FIELD(r, gameIcon);
  QE_FIELD(r, outlineColor);
  QE_FIELD(r, buttonColor);
  QE_FIELD(r, device);
  QE_FIELD(r, link);
  QE_FIELD(r, isEnable);
  QE_FIELD(r, gameName);
  QE_FIELD(r, gameName_text);
  QE_METHOD(r, BT_Click);
  QE_METHOD(r, CheckGame);
  QE_METHOD(r, ResetTimer);
}
