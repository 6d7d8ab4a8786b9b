#pragma once
// Confetti (or a coin shower) over the screens: pieces that fall, sway and spin in real time
// across the object's area, drawn as images of the canvas so they sit above the screen's panel.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

class Confetti : public qe::Component {
 public:
  std::vector<qe::SpriteRef> sprites;  // one picked per piece, in turn
  std::vector<qe::Color> colors;       // tints, in turn (none: the pictures' own colours)
  int32_t count = 40;
  qe::Vec2 area{900, 1500};       // canvas units, centred on the object
  qe::Vec2 pieceSize{26, 16};
  float fallSpeedMin = 260, fallSpeedMax = 520;  // canvas units per second
  float spinMax = 360;                           // degrees per second
  float sway = 40;
  float lifetime = 4;  // a piece falls for at most this long before it starts again from the top
  bool playOnEnable = true;
  bool loop = true;  // pieces that leave the area start again from the top

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void Play();
  void Stop();   // no new pieces; the falling ones finish
  void Clear();  // every piece gone at once
  bool isPlaying() const { return playing_; }
  int32_t LivePieces() const;

  static void Describe(qe::Reflect<Confetti> r);

 private:
  struct Piece {
    qe::ObjRef object;
    qe::Vec2 pos, vel;
    float rot = 0, spin = 0, phase = 0, age = 0, delay = 0;
    bool live = false;
  };
  void Launch(Piece& p, bool fromTop, float delay);

  std::vector<Piece> pieces_;
  bool playing_ = false;
};
