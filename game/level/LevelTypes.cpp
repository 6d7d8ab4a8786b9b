// One line per component class of level play.
#include "engine/core/Component.h"
#include "game/level/Animal.h"
#include "game/level/Background.h"
#include "game/level/BackdropFit.h"
#include "game/level/Coin.h"
#include "game/level/CoinExplosion.h"
#include "game/level/Cow.h"
#include "game/level/CurrLevel.h"
#include "game/level/DeadLine.h"
#include "game/level/Elephant.h"
#include "game/level/FirstClick.h"
#include "game/level/Giraffe.h"
#include "game/level/Item.h"
#include "game/level/LevelTimer.h"
#include "game/level/MoveObjectByPoints.h"
#include "game/level/Owl.h"
#include "game/level/Penguin.h"
#include "game/level/Pig.h"
#include "game/level/Sha.h"
#include "game/level/Suit.h"
#include "game/level/Tutorial.h"
#include "game/level/Universe.h"
#include "game/level/Zebra.h"

// Enters the level classes in the engine's type registry, each under a text name. The compiler
// does not check that text against the class, so renaming a class leaves its registered name as it
// was, and a misspelt name still builds.
void RegisterLevelTypes() {
  qe::Register<Universe>("Universe");
  qe::Register<Item>("Item");
  qe::Register<Coin>("Coin");
  qe::Register<CoinExplosion>("CoinExplosion");
  qe::Register<DeadLine>("DeadLine");
  qe::Register<LevelTimer>("LevelTimer");
  qe::Register<MoveObjectByPoints>("MoveObjectByPoints");
  qe::Register<Animal>("Animal");
  // The second template argument names the base class. Animal itself is registered just above, and
  // a new animal class follows the same two-argument form.
  qe::Register<Elephant, Animal>("Elephant");
  qe::Register<Penguin, Animal>("Penguin");
  qe::Register<Pig, Animal>("Pig");
  qe::Register<Giraffe, Animal>("Giraffe");
  qe::Register<Owl, Animal>("Owl");
  qe::Register<Zebra, Animal>("Zebra");
  qe::Register<Cow, Animal>("Cow");
  qe::Register<Suit>("Suit");
  qe::Register<Background>("Background");
  qe::Register<BackdropFit>("BackdropFit");
  qe::Register<Tutorial>("Tutorial");
  qe::Register<FirstClick>("FirstClick");
  qe::Register<CurrLevel>("CurrLevel");
  // The class body is empty, with no fields or methods of its own to list, so its name is what
  // this adds.
  qe::Register<Sha>("Sha");
}
