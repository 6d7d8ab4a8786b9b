#pragma once
// A coin placed in a level: 200 coins the first time an animal ever takes it, 20 on replays.
// Its store key depends only on where the designer put it.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Coin : public qe::Component {
 public:
  qe::ObjRef coinFull;
  qe::ObjRef coinDroplet;
  std::string fxCoin = "level/CoinExplosion";  // the burst's prefab
  std::string coinPrefs;
  bool collected = false;
  qe::ObjRef c;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(qe::Collider2D* other) override;

  // "CoinCollected_2_13_1.5--2": the numbers as the invariant culture writes a float.
  static std::string KeyFor(bool withGameManager, int stage, int level, qe::Vec2 position);
  static std::string FloatText(float v);

  static void Describe(qe::Reflect<Coin> r);
};
