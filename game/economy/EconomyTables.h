#pragma once
// Entries of the reward tables the game manager holds for the economy screens (wheel of
// fortune, progress rewards, trail catalogue, rewarded coin offers); authored with the menu
// scene.
#include <cstdint>

#include "engine/core/Reflect.h"
#include "engine/render/Sprite.h"

struct WheelSlotsMap {
  enum class TypeSlot : int32_t { Coins = 0, Spin = 1, Trail = 2, Money = 3 };
  struct WheelSlot {
    TypeSlot typeSlot = TypeSlot::Coins;
    int32_t count = 0;  // coins paid, or spins added
    int32_t id = 0;     // draw identity, 0 to 9
    static void Describe(qe::StructReflect<WheelSlot> r) {
      QE_FIELD(r, typeSlot).Range(0, 3);
      QE_FIELD(r, count);
      QE_FIELD(r, id).Range(0, 9);
    }
  };
};

struct ProgressSlotMap {
  enum class TypeSlot : int32_t { Coins = 0, Spin = 1, Trail = 2, Empty = 3 };
  struct ProgressSlot {
    TypeSlot typeSlot = TypeSlot::Empty;
    static void Describe(qe::StructReflect<ProgressSlot> r) { QE_FIELD(r, typeSlot).Range(0, 3); }
  };
};

struct TrailsMap {
  // Index 0 of the catalogue means "no trail".
  struct Trail {
    int32_t price = 0;
    qe::SpriteRef icon;
    static void Describe(qe::StructReflect<Trail> r) {
      QE_FIELD(r, price).Range(0, 100000000);
      QE_FIELD(r, icon);
    }
  };
};

struct ADSCoinsMap {
  struct ADSCoins {
    int32_t value = 0;  // coins paid
    qe::SpriteRef icon;
    static void Describe(qe::StructReflect<ADSCoins> r) {
      QE_FIELD(r, value).Range(0, 100000000);
      QE_FIELD(r, icon);
    }
  };
};
