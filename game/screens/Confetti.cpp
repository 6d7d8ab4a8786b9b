/*
 * Builds a fixed pool of image objects once in Awake and reuses it for each shower. Play launches
 * the whole pool, Update moves the live pieces and either relaunches or hides those that are done,
 * and Launch resets a piece's whole motion state. playing_ only decides whether a finished piece
 * may start again.
 */
#include "game/screens/Confetti.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/screens/PlayCalls.h"

namespace {
qe::RandomStream& Rng() { return qe::Random::Stream("confetti"); }
}  // namespace

void Confetti::Awake() {
  // A negative count gives an empty pool and a large one stops at 400.
  const int n = std::clamp(count, 0, 400);
  pieces_.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    qe::GameObject* go = qe::CreateGameObject("Piece" + std::to_string(i), gameObject());
    auto* rt = go->AddComponent<qe::RectTransform>();
    rt->sizeDelta = pieceSize;
    auto* img = go->AddComponent<qe::Image>();
    // With 3 sprites, piece 4 gets sprite 1; an empty list is skipped, which also avoids a modulo
    // by zero.
    if (!sprites.empty()) img->sprite = sprites[size_t(i) % sprites.size()];
    if (!colors.empty()) img->color = colors[size_t(i) % colors.size()];
    go->SetActive(false);
    pieces_[size_t(i)].object = go;
  }
  // Pieces turn their face as they fall, narrowing to a fifth of their width.
  play::PrefetchSprites(gameObject(), {1.0f, 0.6f});
}

void Confetti::OnEnable() {
  if (playOnEnable) Play();
}

void Confetti::Launch(Piece& p, bool fromTop, float delay) {
  qe::RandomStream& r = Rng();
  const float halfW = area.x / 2, halfH = area.y / 2;
  // Pieces from the top start up to 120 units above the edge, so they don't enter in one line.
  p.pos = {r.Range(-halfW, halfW), fromTop ? halfH + r.Range(0.0f, 120.0f) : r.Range(-halfH, halfH)};
  p.vel = {r.Range(-60.0f, 60.0f), -r.Range(fallSpeedMin, fallSpeedMax)};
  p.rot = r.Range(0.0f, 360.0f);
  p.spin = r.Range(-spinMax, spinMax);
  // A random phase within one full turn keeps the pieces from swaying and fluttering in step.
  p.phase = r.Range(0.0f, 6.2831853f);
  p.age = 0;
  p.delay = delay;
  p.live = true;
  if (qe::GameObject* go = p.object.get()) {
    go->transform.SetLocalPosition(p.pos);
    go->transform.SetLocalRotation(p.rot);
    // A delayed piece is live but hidden until Update has run its delay down.
    go->SetActive(delay <= 0);
  }
}

void Confetti::Play() {
  playing_ = true;
  // The first pieces start at once, spread over the whole area, the rest follow from the top.
  for (size_t i = 0; i < pieces_.size(); ++i) {
    // Of 40 pieces, the 14 with an index divisible by 3 start at once; the other 26 wait up to 1.2
    // seconds.
    const bool early = i % 3 == 0;
    Launch(pieces_[i], !early, early ? 0 : Rng().Range(0.0f, 1.2f));
  }
}

void Confetti::Stop() { playing_ = false; }

// playing_ stays as it is, but Update skips pieces that aren't live, so they return only through
// Play.
void Confetti::Clear() {
  for (Piece& p : pieces_) {
    p.live = false;
    if (qe::GameObject* go = p.object.get()) go->SetActive(false);
  }
}

int32_t Confetti::LivePieces() const {
  return int32_t(std::count_if(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.live; }));
}

void Confetti::Update() {
  const float dt = qe::Time::unscaledDeltaTime();
  // With the default height of 1500 this is -810, 60 units under the lower edge.
  const float bottom = -area.y / 2 - 60;
  for (Piece& p : pieces_) {
    if (!p.live) continue;
    qe::GameObject* go = p.object.get();
    if (!go) continue;
    if (p.delay > 0) {
      p.delay -= dt;
      if (p.delay > 0) continue;
      go->SetActive(true);
    }
    p.age += dt;
    // Sway changes the speed, not the position: at 40 the sine adds about 13 units to either side
    // of the path.
    p.pos.x += (p.vel.x + sway * std::sin(p.age * 3 + p.phase)) * dt;
    p.pos.y += p.vel.y * dt;
    p.rot += p.spin * dt;
    // Slow pieces end by age: at 260 units per second a piece falls 1040 in the default 4 seconds,
    // too little to cross the area from the top.
    if (p.pos.y < bottom || p.age > lifetime) {
      if (playing_ && loop) {
        Launch(p, true, 0);
      } else {
        p.live = false;
        go->SetActive(false);
      }
      continue;
    }
    go->transform.SetLocalPosition(p.pos);
    go->transform.SetLocalRotation(p.rot);
    // Flutter: the piece turns its face, narrowing and widening.
    go->transform.SetLocalScale({std::fabs(std::cos(p.age * 4 + p.phase)) * 0.8f + 0.2f, 1});
  }
}

void Confetti::Describe(qe::Reflect<Confetti> r) {
  QE_FIELD(r, sprites);
  QE_FIELD(r, colors);
  QE_FIELD(r, count).Range(0, 400);
  QE_FIELD(r, area);
  QE_FIELD(r, pieceSize);
  QE_FIELD(r, fallSpeedMin);
  QE_FIELD(r, fallSpeedMax);
  QE_FIELD(r, spinMax);
  QE_FIELD(r, sway);
  QE_FIELD(r, lifetime);
  QE_FIELD(r, playOnEnable);
  QE_FIELD(r, loop);
  QE_METHOD(r, Play);
  QE_METHOD(r, Stop);
  QE_METHOD(r, Clear);
}
