/*
 * Passes through two one-way flags: preAwakened at the first hit by an object tagged "Animals",
 * and awakened once the tilt limit is passed. The hit stores the bumper and gives a single push;
 * the frame update then watches the tilt and declares the win. The tilt test does not wait for a
 * hit, so otherAnimal may still be empty on waking.
 */
#include "game/level/Elephant.h"

#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/physics/Collision2D.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/services/SocialManager.h"

// The "snoring" key is what PreAwaken uses to stop this sound.
void Elephant::Start() { SoundManager::PlaySfx("sound_snoring", 1, "snoring", true, 1); }

void Elephant::OnCollisionEnter2D(const qe::Collision2D& col) {
  if (preAwakened || !col.gameObject || !col.gameObject->CompareTag("Animals")) return;
  otherAnimal = col.gameObject;
  PreAwaken();
}

void Elephant::PreAwaken() {
  preAwakened = true;
  SoundManager::StopSfx("snoring");
  SoundManager::PlaySfx("sound_elephant_awakened");
  if (qe::GameObject* other = otherAnimal.get()) {
    // A bumper at x 5 against an elephant at x 3 gives dx 2 and torque +1000; an exact 0 gives no
    // push.
    const float dx = other->transform.position().x - transform().position().x;
    // Positive torque turns counter-clockwise: away from a bumper on the right.
    if (qe::Rigidbody2D* rb = body()) {
      if (dx > 0) rb->AddTorque(kTorque);
      else if (dx < 0) rb->AddTorque(-kTorque);
    }
  }
  SetState(3);
}

void Elephant::Update() {
  Animal::Update();
  if (awakened) return;
  const float z = transform().QuaternionZ();
  // For a turn about z alone, the quaternion's z is the sine of half the angle, so 0.2 is reached
  // near 23 degrees and both signs must be tested.
  if (z >= kTilt || z <= -kTilt) Awaken();
}

const char* Elephant::AchievementFor(std::string_view n) {
  // Matches part of the name, so "Pig (2)" also counts; the first hit in this order wins.
  if (n.find("Pig") != n.npos) return "pig";
  if (n.find("Owl") != n.npos) return "owl";
  if (n.find("Zebra") != n.npos) return "sebra";
  if (n.find("Cow") != n.npos) return "cow";
  if (n.find("Giraffe") != n.npos) return "giraffe";
  if (n.find("Penguin") != n.npos) return "penguin";
  return "";
}

void Elephant::Awaken() {
  // Reporting needs a manager, a bumper and a known name, but the win below depends on none of
  // them.
  if (GameManager::instance)
    if (qe::GameObject* other = otherAnimal.get())
      if (const char* name = AchievementFor(other->name); *name)
        if (SocialManager* social = SocialManager::instance.get()) social->ReportAchievemnt(name);
  // Stops Update from calling this again on the next tilted frame.
  awakened = true;
  SoundManager::PlaySfx("sound_elephant_cry");
  SetState(4);
  if (Universe* u = Universe::instance.get()) u->isWin = true;
}

void Elephant::Describe(qe::Reflect<Elephant> r) {
  QE_FIELD(r, otherAnimal);
  QE_FIELD(r, preAwakened);
  QE_FIELD(r, awakened);
}
