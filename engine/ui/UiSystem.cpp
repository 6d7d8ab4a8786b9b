/*
 * Lays out the canvas trees into one flat list of nodes, finds the widget under a point, and turns
 * presses and releases into button clicks and handler calls. Layout puts parents before children,
 * so the list is in draw order and HitTest reads it backwards to meet the topmost widget first.
 * Nothing is cached: each query lays the UI out anew. UiSystem remembers the pressed object from
 * PointerDown to PointerUp, and HookInput connects both to the input system.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace qe {

// Inverts the 2x2 part through its determinant. A transform flattened by a zero scale has no
// inverse: the result is false and out is left alone. out must be a different object, since its
// fields are written while this one's are still read.
bool Affine::Inverse(Affine& out) const {
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return false;
  const float id = 1 / det;
  out.a = d * id;
  out.b = -b * id;
  out.c = -c * id;
  out.d = a * id;
  // Uses the inverted fields just written, so it has to come after them.
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

namespace {

// Scales first, then turns, then moves. At 90 degrees and scale 1 the x axis becomes (0, 1),
// pointing up in the parent.
Affine Local(Vec2 pos, float deg, Vec2 scale) {
  const float r = deg * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
  return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, pos.x, pos.y};
}

struct Walk {
  std::vector<UiNode>& out;
  void Visit(GameObject* go, const UiNode& parent) {
    if (!go || !go->activeInHierarchy()) return;
    // Starting from the parent's copy passes down canvas, scale, alpha and flags. An object
    // without an enabled RectTransform keeps the parent's rectangle too, placed around its own
    // position.
    UiNode n = parent;
    n.object = go;
    const Transform& t = go->transform;
    const Rect& P = parent.rect;
    Vec2 pivotPos = t.localPosition();
    if (auto* rt = go->GetComponent<RectTransform>(); rt && rt->enabled()) {
      const Vec2 amin{P.x + P.w * rt->anchorMin.x, P.y + P.h * rt->anchorMin.y};
      const Vec2 amax{P.x + P.w * rt->anchorMax.x, P.y + P.h * rt->anchorMax.y};
      // With anchors 0 and 1 in a 400 wide parent and a sizeDelta of -20 the width is 380; a
      // centred pivot then lies at 200 from the parent's left edge.
      const Vec2 size{amax.x - amin.x + rt->sizeDelta.x, amax.y - amin.y + rt->sizeDelta.y};
      pivotPos += Vec2{amin.x + (amax.x - amin.x) * rt->pivot.x + rt->anchoredPosition.x,
                       amin.y + (amax.y - amin.y) * rt->pivot.y + rt->anchoredPosition.y};
      // The rectangle is stored relative to the pivot, which is the node's origin, so rotation and
      // scale act about it.
      n.rect = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    }
    n.toScreen = parent.toScreen * Local(pivotPos, t.localRotation(), t.localScale());
    if (auto* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
      // Replaces the inherited values instead of combining with them, and the children below
      // inherit the replacement.
      if (g->ignoreParentGroups) {
        n.alpha = g->alpha;
        n.interactable = g->interactable;
        n.blocksRaycasts = g->blocksRaycasts;
      } else {
        n.alpha *= g->alpha;
        n.interactable = n.interactable && g->interactable;
        n.blocksRaycasts = n.blocksRaycasts && g->blocksRaycasts;
      }
    }
    out.push_back(n);
    // Children get the local n, not the element in out, because out may reallocate as they are
    // added.
    Children(go, n);
  }
  void Children(GameObject* go, const UiNode& n) {
    for (Handle h : go->children()) Visit(detail::ResolveObject(h), n);
  }
};

// A canvas nested in an enabled one is walked as part of the outer tree; this check keeps it from
// being laid out a second time as a root.
bool HasCanvasAbove(GameObject* go) {
  for (GameObject* p = go->parent(); p; p = p->parent())
    if (auto* c = p->GetComponent<Canvas>(); c && c->enabled()) return true;
  return false;
}

bool IsTarget(GameObject* go) {
  // A button takes presses even when not interactable, so they do not fall through to what lies
  // behind it.
  if (auto* b = go->GetComponent<Button>(); b && b->enabled()) return true;
  bool marked = false, handler = false;
  for (Handle h : go->components()) {
    Component* c = detail::ResolveComponent(h);
    if (!c || !c->enabled()) continue;
    if (auto* g = dynamic_cast<Graphic*>(c); g && g->raycastTarget) marked = true;
    if (dynamic_cast<PointerHandler*>(c)) handler = true;
  }
  return marked && handler;
}

// Takes the point back into node space, so turned and scaled widgets are tested by their true
// shape. Edges count as inside.
bool Inside(const UiNode& n, Vec2 p) {
  Affine inv;
  if (!n.toScreen.Inverse(inv)) return false;
  const Vec2 l = inv.Apply(p);
  return l.x >= n.rect.x && l.x <= n.rect.x + n.rect.w && l.y >= n.rect.y && l.y <= n.rect.y + n.rect.h;
}

const UiNode* NodeOf(const std::vector<UiNode>& nodes, GameObject* go) {
  for (const UiNode& n : nodes)
    if (n.object == go) return &n;
  return nullptr;
}

template <class F>
void ForHandlers(GameObject* go, F fn) {
  // Works on a copy of the handles and resolves each just before its call, since a handler may add
  // or remove components.
  std::vector<Handle> comps = go->components();
  for (Handle h : comps)
    if (Component* c = detail::ResolveComponent(h); c && c->enabled())
      if (auto* ph = dynamic_cast<PointerHandler*>(c)) fn(*ph);
}

}  // namespace

namespace Ui {

std::vector<UiNode> Layout() {
  std::vector<UiNode> out;
  std::vector<Canvas*> canvases;
  for (Canvas* c : FindObjectsOfType<Canvas>())
    if (!HasCanvasAbove(c->gameObject())) canvases.push_back(c);
  // Stable, so canvases with equal sortingOrder keep the order they were found in.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  const int W = Screen::width(), H = Screen::height();
  Walk walk{out};
  int index = 0;
  for (Canvas* c : canvases) {
    GameObject* go = c->gameObject();
    float s = 1;
    if (auto* scaler = go->GetComponent<CanvasScaler>(); scaler && scaler->enabled()) s = scaler->ScaleFor(W, H);
    // Written this way to catch NaN as well as zero and negatives; the scale divides the screen
    // size below.
    if (!(s > 0)) s = 1;
    UiNode root;
    root.object = go;
    root.canvasScale = s;
    root.canvas = index++;
    // Turns y over, as canvases count up from the bottom. With a 600 high screen and scale 2 the
    // canvas is 300 high, and y 300 lands on pixel row 0.
    root.toScreen = {s, 0, 0, -s, 0, float(H)};
    root.rect = {0, 0, float(W) / s, float(H) / s};
    // The walk starts at the children, so the canvas object's own group is applied here.
    if (auto* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
      root.alpha = g->alpha;
      root.interactable = g->interactable;
      root.blocksRaycasts = g->blocksRaycasts;
    }
    out.push_back(root);
    walk.Children(go, root);
  }
  return out;
}

bool ScreenRect(GameObject* object, Rect& out) {
  const std::vector<UiNode> nodes = Layout();
  const UiNode* n = NodeOf(nodes, object);
  if (!n) return false;
  const Rect& r = n->rect;
  const Vec2 corners[4] = {n->toScreen.Apply({r.x, r.y}), n->toScreen.Apply({r.x + r.w, r.y}),
                           n->toScreen.Apply({r.x, r.y + r.h}), n->toScreen.Apply({r.x + r.w, r.y + r.h})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const Vec2& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

bool ScreenCenter(GameObject* object, Vec2& out) {
  const std::vector<UiNode> nodes = Layout();
  const UiNode* n = NodeOf(nodes, object);
  if (!n) return false;
  out = n->toScreen.Apply({n->rect.x + n->rect.w / 2, n->rect.y + n->rect.h / 2});
  return true;
}

GameObject* HitTest(Vec2 p) {
  const std::vector<UiNode> nodes = Layout();
  for (size_t i = nodes.size(); i-- > 0;) {
    const UiNode& n = nodes[i];
    // A transparent node still takes presses while its groups are interactable.
    if (!n.blocksRaycasts || (n.alpha <= 0 && !n.interactable)) continue;
    if (IsTarget(n.object) && Inside(n, p)) return n.object;
  }
  return nullptr;
}

}  // namespace Ui

bool UiSystem::PointerDown(Vec2 p) {
  GameObject* hit = Ui::HitTest(p);
  if (!hit) return false;
  // Kept as a handle because the object may be destroyed before the release.
  pressedObject_ = hit->handle();
  if (auto* b = hit->GetComponent<Button>(); b && b->enabled() && b->interactable) b->pressed_ = true;
  ForHandlers(hit, [p](PointerHandler& h) { h.OnPointerDown(p); });
  return true;
}

void UiSystem::PointerUp(Vec2 p) {
  GameObject* go = detail::ResolveObject(pressedObject_);
  // Cleared before anything else runs, so the press is over on every path and during the
  // callbacks.
  pressedObject_ = {};
  if (!go || !go->activeInHierarchy()) return;
  const bool inside = Ui::HitTest(p) == go;
  bool groupsLetClick = true;
  {
    const std::vector<UiNode> nodes = Ui::Layout();
    // The groups are read at release, so one switched off during the press stops the button's
    // click.
    if (const UiNode* n = NodeOf(nodes, go)) groupsLetClick = n->interactable;
  }
  ObjRef keep(go);
  if (auto* b = go->GetComponent<Button>()) {
    b->pressed_ = false;
    if (inside && groupsLetClick) b->Click();
  }
  // Click may destroy the object, in which case its handlers are not called.
  if (!keep) return;
  ForHandlers(go, [&](PointerHandler& h) {
    h.OnPointerUp(p, inside);
    if (inside) h.OnPointerClick(p);
  });
}

UiSystem::UiSystem(Engine& engine) : engine_(engine) { HookInput(); }

// Runs from the constructor and again on each OnInput, because the input system may not exist at
// first; hooked_ makes the connection happen once.
void UiSystem::HookInput() {
  if (hooked_) return;
  InputSystem* in = engine_.GetSystem<InputSystem>();
  if (!in) return;
  hooked_ = true;
  in->SetUiPointerHandler([this](Vec2 p) { return PointerDown(p); });
  in->SetUiPointerObserver([this](PointerPhase phase, Vec2 p) {
    // Releases of presses the UI did not take are ignored.
    if (phase == PointerPhase::Up && pointerHeld()) PointerUp(p);
  });
  // Taps on colliders go to what is drawn on top: sorting layer, then order.
  in->drawOrderOf = [](GameObject* go) {
    Renderer* r = go->GetComponent<Renderer>();
    if (!r) r = go->GetComponentInChildren<Renderer>();
    // The layer outweighs the order as long as orders differ by less than 65536: layer 1, order 5
    // gives 65541 and beats order 999 in layer 0.
    return r ? r->sortingLayer * 65536 + r->order : 0;
  };
}

}  // namespace qe
