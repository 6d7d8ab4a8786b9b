/*
 * Shows a level coin as full or as a droplet, depending on whether its key is already stored, and
 * reacts to the first animal touching it. Start builds the key and reads the store; the trigger
 * writes the store and tells the burst which size to play.
 */
#include "game/level/Coin.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/store/PlayerPrefs.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"

namespace {
void SetOn(const qe::ObjRef& o, bool on) {
  if (qe::GameObject* go = o.get()) go->SetActive(on);
}
}  // namespace

// General format with up to seven significant digits, never the device's decimal comma: a
// change of regional settings must not rename every coin (and pay each one's 200 again).
std::string Coin::FloatText(float v) {
  char buf[32];
  // Seven digits with sign, point and exponent fit easily into 32 characters, so the result's
  // error code is not checked.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
  std::string s(buf, res.ptr);
  // Otherwise a coin at -0 and one at 0 would get different keys.
  if (s == "-0") s = "0";
  // Exponents as the general format writes them: E+07, E-05.
  if (size_t e = s.find('e'); e != std::string::npos) {
    s[e] = 'E';
    if (s[e + 1] != '-' && s[e + 1] != '+') s.insert(e + 1, "+");
    if (s.size() - (e + 2) < 2) s.insert(e + 2, "0");
  }
  return s;
}

std::string Coin::KeyFor(bool withGameManager, int stage, int level, qe::Vec2 position) {
  std::string key = "CoinCollected_";
  if (withGameManager) key += std::to_string(stage) + "_" + std::to_string(level);
  // Without a game manager, (1.5, -2) gives "CoinCollected__1.5--2".
  key += "_" + FloatText(position.x) + "-" + FloatText(position.y);
  return key;
}

void Coin::Start() {
  SetOn(coinFull, false);
  SetOn(coinDroplet, false);
  GameManager* gm = GameManager::instance.get();
  // The position is part of the key, so moving a coin in the level makes it count as new.
  coinPrefs = KeyFor(gm != nullptr, gm ? gm->currentStage : 0, gm ? gm->currentLevel : 0, transform().position());
  collected = qe::PlayerPrefs::GetInt(coinPrefs) == 1;
  SetOn(collected ? coinDroplet : coinFull, true);
}

void Coin::OnTriggerEnter2D(qe::Collider2D* other) {
  if (!other || other->isTrigger() || !other->gameObject() || !other->gameObject()->CompareTag("Animals")) return;
  SoundManager::PlaySfx("Coin", 1, "sound", false, 1);
  qe::PlayerPrefs::SetInt(coinPrefs, 1);
  Universe* u = Universe::instance.get();
  qe::GameObject* burst = qe::InstantiatePrefab(fxCoin, transform().position(), transform().rotation(),
                                                u ? u->gameObject() : nullptr);
  c = burst;
  if (burst) {
    // The flag still holds what Start read, so the store write above does not turn a first pick-up
    // into "Small".
    burst->SendMessage(collected ? "Small" : "Big");
    qe::Destroy(burst, 1);
  }
  gameObject()->SetActive(false);
}

void Coin::Update() {
  Universe* u = Universe::instance.get();
  if (u && u->isWin) gameObject()->SetActive(false);
}

void Coin::Describe(qe::Reflect<Coin> r) {
  QE_FIELD(r, coinFull);
  QE_FIELD(r, coinDroplet);
  QE_FIELD(r, fxCoin);
  QE_FIELD(r, coinPrefs);
  QE_FIELD(r, collected);
}
