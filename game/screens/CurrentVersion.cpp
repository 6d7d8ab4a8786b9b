/*
 * Rewrites the label on the same object from the local clock's year; without a label nothing
 * happens.
 */
#include "game/screens/CurrentVersion.h"

#include "engine/core/GameObject.h"
#include "engine/time/WallClock.h"
#include "engine/ui/Text.h"
#include "game/screens/VersionText.h"

void CurrentVersion::Update() {
  if (qe::Text* label = GetComponent<qe::Text>()) label->text = VersionText::Line(qe::Clock::NowLocal().year);
}
