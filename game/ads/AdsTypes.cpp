// One line per component class of the advertising subsystem.
#include "engine/core/Component.h"
#include "game/ads/AdsFeedback.h"
#include "game/ads/AdsManager.h"
#include "game/ads/GameManagerCall.h"

void RegisterAdsTypes() {
  qe::Register<AdsManager>("AdsManager");
  qe::Register<AdsFeedback>("AdsFeedback");
  qe::Register<GameManagerCall>("GameManagerCall");
}
