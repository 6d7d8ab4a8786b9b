#pragma once
// Runs a game-manager operation by name from a bound event ("AdsCoins 1" passes 1). Lets the
// gift table name every handler it needs whether or not the game manager has it yet: a name
// the game manager does not answer is skipped with one log line.
#include <string>

#include "engine/core/Component.h"

class GameManagerCall : public qe::Component {
 public:
  void Call(std::string what);

  static void Describe(qe::Reflect<GameManagerCall> r);
};
