/*
 * Pays out a coin burst: the public methods fix the amount and the size, and Credit shows the
 * matching one of two visuals, adds the coins and then messages the counters. The counters come
 * last so that their refresh happens after the balance has changed.
 */
#include "game/level/CoinExplosion.h"

#include "engine/core/GameObject.h"
#include "game/economy/Coins.h"
#include "game/progress/Progress.h"

void CoinExplosion::Small() { Credit(20, false); }
void CoinExplosion::Big() { Credit(200, true); }

void CoinExplosion::Credit(int amount, bool big) {
  if (qe::GameObject* go = coins20.get()) go->SetActive(!big);
  if (qe::GameObject* go = coins200.get()) go->SetActive(big);
  economy::AddCoins(amount);
  // Every coin counter refreshes and blinks once the counters exist.
  const qe::TypeInfo* coins = qe::FindType("Coins");
  // No registered "Coins" type means no counter to update; the coins are already credited by this
  // point.
  if (!coins) return;
  for (qe::Component* counter : qe::FindObjectsOfType(coins)) {
    counter->gameObject()->SendMessage("ManualUpdate", {}, false);
    counter->gameObject()->SendMessage("Blink", {}, false);
  }
}

void CoinExplosion::Describe(qe::Reflect<CoinExplosion> r) {
  QE_FIELD(r, coins20);
  QE_FIELD(r, coins200);
  QE_METHOD(r, Small);
  QE_METHOD(r, Big);
}
