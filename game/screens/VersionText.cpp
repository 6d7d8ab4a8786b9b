/*
 * Builds the rights line and puts it on the label, but only if the label is enabled and the game
 * manager exists; otherwise the label keeps its text.
 */
#include "game/screens/VersionText.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"

std::string VersionText::Line(int lastYear) {
  const GameManager* gm = GameManager::instance.get();
  return "\u00a9 2025-" + std::to_string(lastYear) + " Vesk Games. All rights reserved. Ver. " +
         (gm ? gm->version : std::string());
}

void VersionText::OnEnable() {
  qe::Text* label = GetComponent<qe::Text>();
  if (label && label->enabled() && GameManager::instance) label->text = Line(2026);
}

void VersionText::Describe(qe::Reflect<VersionText>) {}
