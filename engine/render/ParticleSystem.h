#pragma once
// Particles: bursts at times of a cycle and a steady stream, each particle with a lifetime,
// a start velocity inside a cone, gravity, spin, and colour and size running from start to end
// of its life. Runs in LateUpdate on game time (or real time); `Simulate` moves it on by a
// given time for effects that must run while the game is paused. Play, Stop and Clear reach
// the particle systems of child objects too.
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace qe {

struct ParticleBurst {
  float time = 0;  // seconds into the cycle
  int count = 10;
  static void Describe(StructReflect<ParticleBurst> r);
};

enum class SimulationSpace : uint8_t { World, Local };

class ParticleSystem : public Renderer {
 public:
  // Cycle
  float duration = 1;
  bool looping = false;
  bool playOnAwake = true;
  bool realtime = false;  // real time instead of game time
  int maxParticles = 500;
  // Emission
  float rateOverTime = 0;  // particles per second
  std::vector<ParticleBurst> bursts;
  // Start values (uniform between min and max)
  float lifetimeMin = 1, lifetimeMax = 1;
  float speedMin = 2, speedMax = 4;
  float sizeMin = 0.2f, sizeMax = 0.2f;  // world units
  float rotationMin = 0, rotationMax = 0;
  float spinMin = 0, spinMax = 0;        // degrees per second
  Color startColor;
  Color startColor2{1, 1, 1, 1};
  bool randomBetweenColors = false;
  // Shape: emitted from a disc of `radius`, heading `direction` degrees (90: up) +- spread/2.
  float radius = 0;
  float direction = 90;
  float spread = 360;
  SimulationSpace simulationSpace = SimulationSpace::World;
  // Over life
  float gravityModifier = 0;  // times 9.81 world units per second squared, downwards
  float drag = 0;             // velocity lost per second, as a fraction
  Color endColor{1, 1, 1, 0};
  float endSize = 1;          // size at death, times the start size
  float alpha = 1;
  SpriteRef sprite;           // none: a soft disc

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);    // no more emission; live particles run out
  void Clear(bool withChildren = true);   // removes live particles
  void Emit(int count);
  // Advances by `seconds` (continuing, not restarting) this system and its children's.
  void Simulate(float seconds, bool withChildren = true);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  bool IsAlive() const { return emitting_ || !particles_.empty(); }
  int particleCount() const { return int(particles_.size()); }
  float cycleTime() const { return cycleTime_; }

  void OnEnable() override;
  void LateUpdate() override;
  void Draw(DrawContext& ctx) override;
  static void Describe(Reflect<ParticleSystem> r);

 private:
  void PlayTree() { Play(true); }
  void StopTree() { Stop(true); }
  void ClearTree() { Clear(true); }
  struct Particle {
    Vec2 pos, vel;
    float age = 0, life = 1;
    float size = 1, rot = 0, spin = 0;
    Color color;
  };
  void Step(float dt);
  void Spawn(int count);
  template <class F>
  void ForTree(bool withChildren, F fn);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float cycleTime_ = 0;
  float emitCarry_ = 0;
  size_t nextBurst_ = 0;
  Vec2 lastOrigin_;
};

}  // namespace qe
