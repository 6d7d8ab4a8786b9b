/*
 * Chooses a theme number, the manager's stage or else the local suit value, and switches lists of
 * objects to match it. This is repeated each frame, so a stage change shows without any call, and
 * a listed object switched elsewhere is set back.
 */
#include "game/level/Suit.h"

#include "engine/core/GameObject.h"
#include "game/core/GameManager.h"

namespace {
// References that no longer resolve are passed over.
void Switch(const std::vector<qe::ObjRef>& list, bool on) {
  for (const qe::ObjRef& o : list)
    if (qe::GameObject* go = o.get()) go->SetActive(on);
}
}  // namespace

void Suit::Update() {
  GameManager* gm = GameManager::instance.get();
  Apply(gm ? gm->currentStage : suit, gm != nullptr);
}

// The order of the lists matters: an object in two groups ends as the later one says.
void Suit::Apply(int theme, bool withGameManager) {
  // Themes 2 to 5 leave the clear list alone, so its objects keep their state unless another list
  // holds them too. No theme turns the christmass list on.
  switch (theme) {
    case 1:
      // The branches differ only in order. An object in both clear and christmass ends off with a
      // manager, as christmass comes last, and on without one.
      if (withGameManager) {
        Switch(wildwest, false), Switch(pirates, false), Switch(snow, false), Switch(halloween, false);
        Switch(clear, true), Switch(christmass, false), Switch(space, false);
      } else {
        Switch(wildwest, false), Switch(pirates, false), Switch(snow, false), Switch(halloween, false);
        Switch(christmass, false), Switch(clear, true), Switch(space, false);
      }
      return;
    case 2:
      // An object in both snow and wildwest ends on, since wildwest comes later; one in wildwest
      // and halloween ends off.
      Switch(pirates, false), Switch(snow, false), Switch(wildwest, true), Switch(halloween, false);
      Switch(christmass, false), Switch(space, false);
      return;
    case 3:
      Switch(wildwest, false), Switch(snow, false), Switch(pirates, true), Switch(halloween, false);
      Switch(christmass, false), Switch(space, false);
      return;
    case 4:
      Switch(wildwest, false), Switch(pirates, false), Switch(snow, true), Switch(halloween, false);
      Switch(christmass, false), Switch(space, false);
      return;
    case 5:
      Switch(wildwest, false), Switch(pirates, false), Switch(snow, false), Switch(halloween, true);
      Switch(christmass, false), Switch(space, false);
      return;
    case 6:
      // Clear is switched last, so an object it shares with space ends off.
      Switch(wildwest, false), Switch(pirates, false), Switch(snow, false), Switch(halloween, false);
      Switch(christmass, false), Switch(space, true), Switch(clear, false);
      return;
    default:
      if (withGameManager) return;  // an unknown stage leaves the decor as it is
      // Without a manager, an unlisted number such as 0 gets the clear look.
      Switch(wildwest, false), Switch(pirates, false), Switch(snow, false), Switch(halloween, false);
      Switch(clear, true), Switch(christmass, false), Switch(space, false);
  }
}

void Suit::Describe(qe::Reflect<Suit> r) {
  QE_FIELD(r, suit);
  QE_FIELD(r, clear);
  QE_FIELD(r, wildwest);
  QE_FIELD(r, pirates);
  QE_FIELD(r, snow);
  QE_FIELD(r, halloween);
  QE_FIELD(r, christmass);
  QE_FIELD(r, space);
}
