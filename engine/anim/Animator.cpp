#include "engine/anim/Animator.h"

#include <algorithm>
#include <any>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qe {

// ---- Controller data ------------------------------------------------------------------------

enum class TrackProp { Offset, Rotation, Scale, Active, Field };

struct AnimTrack {
  std::string path;
  TrackProp prop = TrackProp::Offset;
  const TypeInfo* type = nullptr;  // for Field
  const FieldInfo* field = nullptr;
  std::vector<double> times;
  std::vector<nlohmann::json> values;  // per key: [x, y], number, bool or a field value
};

struct AnimEvent {
  int64_t time = 0;
  std::string method;
  Arg arg;
};

struct AnimState {
  std::string name;
  int number = -1;  // the "state" value that selects it; -1: none
  int64_t length = 0;
  bool loop = false;
  std::string next;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;  // by time
};

struct AnimController {
  std::string name;
  bool realtime = false;
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<std::pair<std::string, std::string>> triggers;  // trigger -> state
  int Find(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].name == n) return int(i);
    return -1;
  }
};

static std::string ParseController(const std::string& name, const nlohmann::json& j, AnimController& c) {
  const std::string at = "animations/" + name + ".json: ";
  if (!j.is_object() || j.value("format", 0) != 1) return at + "format: expected 1";
  c.name = name;
  c.realtime = j.value("realtime", false);
  if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) return at + "states: expected a list";
  for (const auto& s : j["states"]) {
    AnimState st;
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return at + "states: a state needs a name";
    st.name = s["name"].get<std::string>();
    const std::string sat = at + st.name + ": ";
    if (s.contains("state")) {
      if (!s["state"].is_number_integer()) return sat + "state: expected an integer";
      st.number = s["state"].get<int>();
    }
    const double len = s.value("length", 0.0);
    if (!std::isfinite(len) || len < 0) return sat + "length: expected a number >= 0";
    st.length = SecondsToNanos(len);
    st.loop = s.value("loop", false);
    st.next = s.value("next", std::string());
    if (s.contains("tracks")) {
      for (const auto& t : s["tracks"]) {
        AnimTrack tr;
        tr.path = t.value("path", std::string());
        const std::string prop = t.value("property", std::string());
        if (prop == "offset") tr.prop = TrackProp::Offset;
        else if (prop == "rotation") tr.prop = TrackProp::Rotation;
        else if (prop == "scale") tr.prop = TrackProp::Scale;
        else if (prop == "active") tr.prop = TrackProp::Active;
        else {
          const size_t dot = prop.find('.');
          if (dot == std::string::npos) return sat + "property \"" + prop + "\": expected offset, rotation, scale, active or Component.field";
          tr.prop = TrackProp::Field;
          tr.type = FindType(prop.substr(0, dot));
          if (!tr.type) return sat + "property \"" + prop + "\": unknown component type";
          tr.field = tr.type->FindField(prop.substr(dot + 1));
          if (!tr.field) return sat + "property \"" + prop + "\": unknown field";
        }
        if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty()) return sat + prop + ": keys: expected a list";
        for (const auto& k : t["keys"]) {
          if (!k.is_array() || k.size() < 2 || !k[0].is_number()) return sat + prop + ": a key is [time, value...]";
          const double time = k[0].get<double>();
          if (!std::isfinite(time) || (!tr.times.empty() && time < tr.times.back()))
            return sat + prop + ": key times must be finite and in order";
          tr.times.push_back(time);
          nlohmann::json v;
          if (tr.prop == TrackProp::Offset || tr.prop == TrackProp::Scale) {
            if (k.size() != 3 || !k[1].is_number() || !k[2].is_number()) return sat + prop + ": a key is [time, x, y]";
            v = nlohmann::json::array({k[1], k[2]});
          } else {
            v = k[1];
            if ((tr.prop == TrackProp::Rotation || (tr.field && tr.field->ops->kind == FieldKind::Float)) && !v.is_number())
              return sat + prop + ": a key is [time, number]";
            if (tr.prop == TrackProp::Active && !v.is_boolean()) return sat + prop + ": a key is [time, true|false]";
          }
          tr.values.push_back(std::move(v));
        }
        st.tracks.push_back(std::move(tr));
      }
    }
    if (s.contains("events")) {
      for (const auto& e : s["events"]) {
        AnimEvent ev;
        if (!e.is_object() || !e.contains("time") || !e["time"].is_number() || !e.contains("method"))
          return sat + "events: an event is {\"time\": t, \"method\": \"Name\"}";
        ev.time = SecondsToNanos(e["time"].get<double>());
        ev.method = e["method"].get<std::string>();
        if (e.contains("arg")) {
          const auto& a = e["arg"];
          if (a.is_boolean()) ev.arg = Arg::Bool(a.get<bool>());
          else if (a.is_number_integer()) ev.arg = Arg::Int(a.get<int>());
          else if (a.is_number()) ev.arg = Arg::Float(float(a.get<double>()));
          else if (a.is_string()) ev.arg = Arg::String(a.get<std::string>());
        }
        st.events.push_back(std::move(ev));
      }
      std::stable_sort(st.events.begin(), st.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    }
    c.states.push_back(std::move(st));
  }
  for (auto& st : c.states)
    if (!st.next.empty() && c.Find(st.next) < 0) return at + st.name + ": next: no state \"" + st.next + "\"";
  const std::string def = j.value("default", c.states.front().name);
  c.defaultState = c.Find(def);
  if (c.defaultState < 0) return at + "default: no state \"" + def + "\"";
  if (j.contains("triggers")) {
    for (const auto& t : j["triggers"]) {
      const std::string trig = t.value("name", std::string()), to = t.value("to", std::string());
      if (trig.empty() || c.Find(to) < 0) return at + "triggers: each needs a name and an existing \"to\" state";
      c.triggers.push_back({trig, to});
    }
  }
  return "";
}

std::shared_ptr<const AnimController> LoadAnimController(std::string_view name, std::string* error) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const AnimController>, std::less<>> cache;
  Engine* e = Engine::Current();
  const std::string dir = e ? e->options().assetsDir : "assets";
  const std::string key = dir + "|" + std::string(name);
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::ifstream in(dir + "/animations/" + std::string(name) + ".json", std::ios::binary);
  std::string err;
  std::shared_ptr<AnimController> c;
  if (!in) {
    err = "animations/" + std::string(name) + ".json: no such controller";
  } else {
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) err = "animations/" + std::string(name) + ".json: not JSON";
    else {
      c = std::make_shared<AnimController>();
      err = ParseController(std::string(name), j, *c);
      if (!err.empty()) c.reset();
    }
  }
  if (error) *error = err;
  cache[key] = c;  // a faulty file is reported once
  return c;
}

// ---- Animator -------------------------------------------------------------------------------

// One track of one state bound to its object, with what that object looked like before any
// clip touched it (put back when the animator goes off, so the next showing starts from it).
struct Animator::Binding {
  ObjRef target;
  Vec2 basePos;
  float baseRot = 0;
  Vec2 baseScale{1, 1};
  bool baseActive = true;
  Handle component;
  std::any baseValue;  // the field's value, for Component.field tracks
};

void Animator::Describe(Reflect<Animator> r) {
  QE_FIELD(r, controller);
  QE_FIELD(r, realtime);
  QE_FIELD(r, speed);
  r.Method("SetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::SetTrigger));
  r.Method("Play", static_cast<void (Animator::*)(std::string_view)>(&Animator::Play));
}

void Animator::Awake() {
  if (!controller.empty()) {
    std::string err;
    ctrl_ = LoadAnimController(controller, &err);
    if (!ctrl_ && !err.empty()) Log::Error(err);
  }
  if (Engine* e = Engine::Current()) e->RegisterAnimator(handle());
}

void Animator::OnEnable() {
  if (!ctrl_) return;
  params_.clear();
  triggers_.clear();
  Bind();
  Enter(ctrl_->defaultState);
}

void Animator::OnDisable() { RestoreBases(); }

void Animator::Bind() {
  bindings_.clear();
  GameObject* self = gameObject();
  for (const AnimState& st : ctrl_->states)
    for (const AnimTrack& tr : st.tracks) {
      auto b = std::make_shared<Binding>();
      GameObject* t = self->Find(tr.path);
      if (t) {
        b->target = t;
        b->basePos = t->transform.localPosition();
        b->baseRot = t->transform.localRotation();
        b->baseScale = t->transform.localScale();
        b->baseActive = t->activeSelf();
        if (tr.type)
          if (Component* c = t->GetComponent(tr.type)) {
            b->component = c->handle();
            if (tr.field->ops->save) b->baseValue = tr.field->ops->save(tr.field->address(c));
          }
      }
      bindings_.push_back(std::move(b));
    }
}

// A screen closed by its clip must not keep the closing pose for its next showing: every
// property a track moved goes back to what it was when the animator came on.
void Animator::RestoreBases() {
  if (!ctrl_) return;
  size_t k = 0;
  for (const AnimState& st : ctrl_->states)
    for (const AnimTrack& tr : st.tracks) {
      if (k >= bindings_.size()) return;
      Binding& b = *bindings_[k++];
      GameObject* go = b.target.get();
      if (!go) continue;
      switch (tr.prop) {
        case TrackProp::Offset: go->transform.SetLocalPosition(b.basePos); break;
        case TrackProp::Rotation: go->transform.SetLocalRotation(b.baseRot); break;
        case TrackProp::Scale: go->transform.SetLocalScale(b.baseScale); break;
        case TrackProp::Active:
          if (go != gameObject()) go->SetActive(b.baseActive);
          break;
        case TrackProp::Field:
          if (Component* c = detail::ResolveComponent(b.component); c && b.baseValue.has_value() && tr.field->ops->load)
            tr.field->ops->load(tr.field->address(c), b.baseValue);
          break;
      }
    }
}

const std::string& Animator::currentState() const {
  static const std::string none;
  return ctrl_ && state_ >= 0 ? ctrl_->states[size_t(state_)].name : none;
}

void Animator::SetInteger(std::string_view param, int value) {
  for (auto& [n, v] : params_)
    if (n == param) {
      if (v == value) return;
      v = value;
      goto changed;
    }
  params_.push_back({std::string(param), value});
changed:
  if (param != "state" || !ctrl_) return;
  for (size_t i = 0; i < ctrl_->states.size(); ++i)
    if (ctrl_->states[i].number == value) {
      if (int(i) != state_) Enter(int(i));
      return;
    }
}

int Animator::GetInteger(std::string_view param) const {
  for (auto& [n, v] : params_)
    if (n == param) return v;
  return 0;
}

void Animator::SetTrigger(std::string_view trigger) {
  if (std::find(triggers_.begin(), triggers_.end(), trigger) == triggers_.end()) triggers_.emplace_back(trigger);
}
void Animator::ResetTrigger(std::string_view trigger) { std::erase(triggers_, std::string(trigger)); }

void Animator::Play(std::string_view state) {
  if (!ctrl_) return;
  const int i = ctrl_->Find(state);
  if (i < 0) {
    Log::Warn("Animator " + name() + ": no state \"" + std::string(state) + "\"");
    return;
  }
  Enter(i);
}

void Animator::Enter(int index) {
  state_ = index;
  stateNanos_ = -1;  // events at time 0 fire on the first advance
  ++enterSerial_;
  const AnimState& st = ctrl_->states[size_t(index)];
  if (st.number >= 0) {
    bool found = false;
    for (auto& [n, v] : params_)
      if (n == "state") {
        v = st.number;
        found = true;
      }
    if (!found) params_.push_back({"state", st.number});
  }
  Sample(false, 0, 0);
}

static size_t TrackOffset(const AnimController& c, int state) {
  size_t off = 0;
  for (int i = 0; i < state; ++i) off += c.states[size_t(i)].tracks.size();
  return off;
}

void Animator::Sample(bool fireEvents, int64_t from, int64_t to) {
  const AnimState& st = ctrl_->states[size_t(state_)];
  const double t = NanosToSeconds(to < 0 ? 0 : to);
  const size_t base = TrackOffset(*ctrl_, state_);
  for (size_t k = 0; k < st.tracks.size(); ++k) {
    const AnimTrack& tr = st.tracks[k];
    if (base + k >= bindings_.size()) break;
    Binding& b = *bindings_[base + k];
    GameObject* go = b.target.get();
    if (!go) continue;
    // Key pair around t.
    size_t i = 0;
    while (i + 1 < tr.times.size() && tr.times[i + 1] <= t) ++i;
    const bool between = i + 1 < tr.times.size() && t > tr.times[i];
    const double span = between ? tr.times[i + 1] - tr.times[i] : 0;
    const float u = between && span > 0 ? float((t - tr.times[i]) / span) : 0.0f;
    const auto& a = tr.values[i];
    const auto& z = between ? tr.values[i + 1] : a;
    auto lerp = [&](const nlohmann::json& x, const nlohmann::json& y) {
      return Mathf::Lerp(float(x.get<double>()), float(y.get<double>()), u);
    };
    switch (tr.prop) {
      case TrackProp::Offset:
        go->transform.SetLocalPosition(b.basePos + Vec2{lerp(a[0], z[0]), lerp(a[1], z[1])});
        break;
      case TrackProp::Rotation: go->transform.SetLocalRotation(b.baseRot + lerp(a, z)); break;
      case TrackProp::Scale:
        go->transform.SetLocalScale({b.baseScale.x * lerp(a[0], z[0]), b.baseScale.y * lerp(a[1], z[1])});
        break;
      case TrackProp::Active:
        if (go != gameObject()) go->SetActive(a.get<bool>());
        break;
      case TrackProp::Field: {
        Component* c = detail::ResolveComponent(b.component);
        if (!c) break;
        void* addr = tr.field->address(c);
        if (tr.field->ops->kind == FieldKind::Float) *static_cast<float*>(addr) = lerp(a, z);
        else {
          struct NoRefs : DecodeContext {
            Handle ObjectAt(int) const override { return {}; }
          } ctx;
          tr.field->ops->decode(a, addr, ctx);
        }
        break;
      }
    }
  }
  if (!fireEvents) return;
  const uint64_t serial = enterSerial_;
  for (const AnimEvent& ev : st.events) {
    if (ev.time <= from || ev.time > to) continue;
    GameObject* go = gameObject();
    if (!go) return;
    go->SendMessage(ev.method, ev.arg);
    if (enterSerial_ != serial || !isActiveAndEnabled()) return;  // the event changed the picture
  }
}

void Animator::Advance(int64_t gameDelta, int64_t realDelta) {
  if (!ctrl_ || state_ < 0) return;
  if (!triggers_.empty()) {
    const std::vector<std::string> fired = std::move(triggers_);
    triggers_.clear();
    for (const auto& trig : fired)
      for (auto& [name, to] : ctrl_->triggers)
        if (name == trig) {
          Enter(ctrl_->Find(to));
          break;
        }
  }
  int64_t dt = (realtime || ctrl_->realtime) ? realDelta : gameDelta;
  dt = static_cast<int64_t>(double(dt) * double(speed));
  if (dt <= 0) return;  // frozen at time scale 0
  for (int guard = 0; guard < 64; ++guard) {
    const AnimState& st = ctrl_->states[size_t(state_)];
    const uint64_t serial = enterSerial_;
    const int64_t from = stateNanos_;
    int64_t to = from < 0 ? dt : from + dt;
    if (st.length <= 0 || to < st.length) {
      stateNanos_ = to;
      Sample(true, from, to);
      return;
    }
    // The clip reaches its end in this frame.
    Sample(true, from, st.length);
    if (enterSerial_ != serial || !isActiveAndEnabled()) return;
    const int64_t rest = to - st.length;
    if (st.loop) {
      stateNanos_ = -1;  // events at 0 fire again in the new lap
      dt = rest;
      if (rest == 0) return;
      continue;
    }
    if (!st.next.empty()) {
      Enter(ctrl_->Find(st.next));
      dt = rest;
      if (rest == 0) return;
      continue;
    }
    stateNanos_ = st.length;
    return;
  }
}

}  // namespace qe
