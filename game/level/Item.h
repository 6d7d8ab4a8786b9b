#pragma once
// The optional collectible of a level, worth one star when an animal touches it.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

class Item : public qe::Component {
 public:
  bool collected = false;
  qe::SpriteRef stage1, stage2, stage3, stage4, stage5, stage6, stage7;
  qe::Ref<qe::SpriteRenderer> item;
  qe::Ref<qe::SpriteRenderer> shadow;
  qe::Ref<qe::Animator> ani;
  bool isHiden = false;  // no missed-item animation at the win

  void Awake() override;
  void Update() override;
  void OnTriggerEnter2D(qe::Collider2D* other) override;
  void SetCollected();

  static void Describe(qe::Reflect<Item> r);
};
