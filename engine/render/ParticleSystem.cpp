/*
 * Spawns, moves and draws the particles of one system, all held in particles_. LateUpdate hands
 * the frame's time to Simulate, which cuts it into slices for Step; Step ages and moves live
 * particles, then fires due bursts and the steady stream through Spawn. Play, Stop and Clear
 * change only flags and counters or empty the list, so a stopped system keeps running through Step
 * until its last particle dies. Draw reads the list and changes nothing in it.
 */
#include "engine/render/ParticleSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/SceneRenderer.h"
#include "engine/time/Time.h"

namespace qe {

namespace {
constexpr float kGravity = 9.81f;
// A long frame is cut into steps no longer than this, so motion and emission stay even: 0.05 s
// runs as 0.033 and then 0.017.
constexpr float kMaxSlice = 1.0f / 30.0f;
}  // namespace

void ParticleBurst::Describe(StructReflect<ParticleBurst> r) {
  QE_FIELD(r, time).Range(0, 1e6);
  QE_FIELD(r, count).Range(0, 100000);
}

template <class F>
void ParticleSystem::ForTree(bool withChildren, F fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  GameObject* go = gameObject();
  if (!go) return;
  for (ParticleSystem* p : go->GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    // A system still emitting keeps its cycle. After Stop, emitting_ is false, so Play restarts
    // the cycle at once, even with old particles still alive.
    if (p.playing_ && p.emitting_) return;
    p.playing_ = true;
    p.emitting_ = true;
    p.cycleTime_ = 0;
    p.emitCarry_ = 0;
    p.nextBurst_ = 0;
    // Step walks the bursts forward with nextBurst_ and stops at the first one not yet due, so
    // they must be in time order.
    std::stable_sort(p.bursts.begin(), p.bursts.end(),
                     [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    p.lastOrigin_ = p.transform().position();
    // A burst at time 0 comes out at once, not a frame later.
    p.Step(0);
  });
}

void ParticleSystem::Stop(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) { p.emitting_ = false; });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    p.particles_.clear();
    // With emission already over, nothing is left to play; otherwise the cycle goes on from where
    // it is.
    if (!p.emitting_) p.playing_ = false;
  });
}

// Works without Play: Step ages the particles whether or not playing_ is set.
void ParticleSystem::Emit(int count) { Spawn(count); }

void ParticleSystem::Simulate(float seconds, bool withChildren) {
  ForTree(withChildren, [seconds](ParticleSystem& p) {
    float left = seconds;
    while (left > 0) {
      const float dt = std::min(left, kMaxSlice);
      p.Step(dt);
      left -= dt;
    }
  });
}

void ParticleSystem::LateUpdate() {
  const float dt = realtime ? Time::unscaledDeltaTime() : Time::deltaTime();
  if (dt > 0) Simulate(dt, false);
}

void ParticleSystem::Spawn(int count) {
  if (count <= 0) return;
  RandomStream& rng = Random::Stream("particles");
  const Vec2 origin = simulationSpace == SimulationSpace::World ? transform().position() : Vec2{};
  // The absolute value keeps a mirrored object (negative x scale) from turning sizes and speeds
  // negative.
  const float scale = std::fabs(transform().lossyScale().x);
  // At maxParticles the rest of the request is dropped, not kept for later.
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    Particle p;
    // The square root spreads particles evenly over the disc's area: a random 0.25 gives half the
    // radius, and that inner disc holds a quarter of the area.
    const float a = rng.Range(0.0f, 2 * Mathf::PI), r = radius * std::sqrt(rng.Value());
    p.pos = origin + Vec2{std::cos(a) * r, std::sin(a) * r} * scale;
    const float heading = (direction + rng.Range(-spread / 2, spread / 2)) * Mathf::Deg2Rad;
    const float speed = rng.Range(speedMin, speedMax);
    p.vel = Vec2{std::cos(heading), std::sin(heading)} * speed * scale;
    // Draw divides by life, so it must stay above zero even when the lifetime range allows 0.
    p.life = std::max(0.001f, rng.Range(lifetimeMin, lifetimeMax));
    p.size = rng.Range(sizeMin, sizeMax) * scale;
    p.rot = rng.Range(rotationMin, rotationMax);
    p.spin = rng.Range(spinMin, spinMax);
    if (randomBetweenColors) {
      const float t = rng.Value();
      p.color = {Mathf::Lerp(startColor.r, startColor2.r, t), Mathf::Lerp(startColor.g, startColor2.g, t),
                 Mathf::Lerp(startColor.b, startColor2.b, t), Mathf::Lerp(startColor.a, startColor2.a, t)};
    } else {
      p.color = startColor;
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::Step(float dt) {
  // Live particles first, so that new ones start at age 0.
  const float g = kGravity * gravityModifier;
  // Clamped at 0 so strong drag stops a particle instead of reversing it: drag 40 over 1/30 s
  // would give -0.33.
  const float keep = std::max(0.0f, 1 - drag * dt);
  // Survivors are moved down in place, keeping their order; out never passes i, so no unread
  // particle is overwritten.
  size_t out = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) continue;
    p.vel.y -= g * dt;
    p.vel = p.vel * keep;
    p.pos += p.vel * dt;
    p.rot += p.spin * dt;
    particles_[out++] = p;
  }
  particles_.resize(out);
  if (!emitting_) {
    if (particles_.empty()) playing_ = false;
    return;
  }
  cycleTime_ += dt;
  // One pass per cycle touched by this step. With duration 1 and cycleTime_ at 1.2, the first pass
  // fires the bursts left up to 1, then the time wraps to 0.2 and the second fires those up to
  // 0.2.
  for (;;) {
    const float end = std::min(cycleTime_, duration);
    while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= end) Spawn(bursts[nextBurst_++].count);
    if (cycleTime_ < duration) break;
    // A looping system with duration 0 must end here too, as subtracting 0 would never leave the
    // loop.
    if (!looping || duration <= 0) {
      emitting_ = false;
      break;
    }
    cycleTime_ -= duration;
    nextBurst_ = 0;
  }
  // The fraction is carried over so low rates still emit: 50 per second at 1/60 s adds 0.83,
  // giving no particle in the first step and one in the second.
  emitCarry_ += rateOverTime * dt;
  const int n = int(emitCarry_);
  emitCarry_ -= float(n);
  Spawn(n);
}

void ParticleSystem::Draw(DrawContext& ctx) {
  if (particles_.empty()) return;
  const float ppu = ctx.pixelsPerUnit();
  float biggest = 0;
  // One texture serves the whole system, so it is asked for at the largest width a particle can
  // reach between its start size and its end size.
  for (const Particle& p : particles_) biggest = std::max(biggest, p.size * std::max(1.0f, endSize));
  const TextureView tex = sprite.empty() ? ctx.scene().Dot() : ctx.scene().SpriteTexture(sprite, biggest * ppu);
  if (!tex) return;
  const Vec2 origin = simulationSpace == SimulationSpace::Local ? transform().position() : Vec2{};
  for (const Particle& p : particles_) {
    // Stays below 1, because Step removes a particle once its age reaches its life.
    const float t = p.age / p.life;
    // The tint runs from white to endColor and multiplies the start colour: with endColor alpha 0,
    // a particle halfway through its life has half its start alpha.
    const Color over{Mathf::Lerp(1, endColor.r, t), Mathf::Lerp(1, endColor.g, t), Mathf::Lerp(1, endColor.b, t),
                     Mathf::Lerp(1, endColor.a, t)};
    const Color c{p.color.r * over.r, p.color.g * over.g, p.color.b * over.b, p.color.a * over.a};
    const Rgba8 col = ToRgba8(c, alpha);
    if (col.a == 0) continue;
    const float size = p.size * Mathf::Lerp(1, endSize, t) * ppu;
    if (size < 0.05f) continue;
    const Vec2 s = ctx.WorldToScreen(origin + p.pos);
    // The particle's size is its width; the height follows the picture's proportions.
    const float aspect = float(tex.height) / float(std::max(1, tex.width));
    const SDL_FRect dst{s.x - size / 2, s.y - size * aspect / 2, size, size * aspect};
    // The modulation stays on the shared texture, so it is set again before each copy.
    SDL_SetTextureColorMod(tex.texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex.texture, col.a);
    // SDL turns clockwise for positive angles, so the minus makes a positive rot turn
    // counter-clockwise on screen.
    ctx.scene().Copy(tex, nullptr, dst, -double(p.rot));
  }
}

void ParticleSystem::Describe(Reflect<ParticleSystem> r) {
  QE_FIELD(r, duration).Range(0, 1e6);
  QE_FIELD(r, looping);
  QE_FIELD(r, playOnAwake);
  QE_FIELD(r, realtime);
  QE_FIELD(r, maxParticles).Range(0, 100000);
  QE_FIELD(r, rateOverTime).Range(0, 1e6);
  QE_FIELD(r, bursts);
  QE_FIELD(r, lifetimeMin).Range(0, 1e6);
  QE_FIELD(r, lifetimeMax).Range(0, 1e6);
  QE_FIELD(r, speedMin);
  QE_FIELD(r, speedMax);
  QE_FIELD(r, sizeMin).Range(0, 1e6);
  QE_FIELD(r, sizeMax).Range(0, 1e6);
  QE_FIELD(r, rotationMin);
  QE_FIELD(r, rotationMax);
  QE_FIELD(r, spinMin);
  QE_FIELD(r, spinMax);
  QE_FIELD(r, startColor);
  QE_FIELD(r, startColor2);
  QE_FIELD(r, randomBetweenColors);
  QE_FIELD(r, radius).Range(0, 1e6);
  QE_FIELD(r, direction);
  QE_FIELD(r, spread).Range(0, 360);
  QE_FIELD(r, simulationSpace).Range(0, 1);
  QE_FIELD(r, gravityModifier);
  QE_FIELD(r, drag).Range(0, 1e3);
  QE_FIELD(r, endColor);
  QE_FIELD(r, endSize).Range(0, 1e3);
  QE_FIELD(r, alpha).Range(0, 1);
  QE_FIELD(r, sprite);
  // Scene bindings reach the whole tree, as the defaults do.
  r.Method("Play", &ParticleSystem::PlayTree);
  r.Method("Stop", &ParticleSystem::StopTree);
  r.Method("Clear", &ParticleSystem::ClearTree);
}

}  // namespace qe
