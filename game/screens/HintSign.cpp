/*
 * Finds the InformMenu among the registered screens and opens it with this sign's text.
 */
#include "game/screens/HintSign.h"

#include "game/localisation/LocalisationManager.h"
#include "game/screens/InformMenu.h"
#include "game/screens/MenuManager.h"

void HintSign::OnMouseDown() {
  MenuManager* mm = MenuManager::instance.get();
  if (!mm) return;
  for (const auto& [name, screen] : mm->screens)
    if (name == "InformMenu")
      if (auto* inform = dynamic_cast<InformMenu*>(screen.get())) {
        // While the notice is up, another tap neither replaces its text nor opens it again.
        if (!inform->onScene) inform->Open(LocalisationManager::GetValue(textKey));
        return;
      }
}

void HintSign::Describe(qe::Reflect<HintSign> r) { QE_FIELD(r, textKey); }
