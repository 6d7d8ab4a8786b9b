#pragma once
// The gift table of the ads manager: a rewarded advertisement is asked for by gift name, and
// the entry of that name says what pays it. Authored with the menu scene.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

struct AdsGiftMap {
  struct AdsGiftEntry {
    std::string Name;          // compared exactly, case included
    qe::EventList giftEvent;   // raised when the gift is paid
    qe::EventList badGiftEvent;  // nothing raises it; kept so scenes may bind it
    static void Describe(qe::StructReflect<AdsGiftEntry> r) {
      QE_FIELD(r, Name);
      QE_FIELD(r, giftEvent);
      QE_FIELD(r, badGiftEvent);
    }
  };
};
