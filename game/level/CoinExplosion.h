#pragma once
// The burst a level coin leaves behind; it credits the coins.
#include "engine/core/Component.h"

class CoinExplosion : public qe::Component {
 public:
  qe::ObjRef coins20;
  qe::ObjRef coins200;

  void Small();
  void Big();

  static void Describe(qe::Reflect<CoinExplosion> r);

 private:
  void Credit(int amount, bool big);
};
