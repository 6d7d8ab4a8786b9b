/*
 * Turns JSON controller files into shared, read-only clip data and plays that data on a tree of
 * game objects. LoadAnimController parses and caches a controller, and Awake fetches it. OnEnable
 * then has Bind record the untouched look of each track's target before Enter poses the first
 * frame, because Sample computes offsets, rotations and scales from those recorded bases. Once per
 * frame Advance applies pending triggers, moves the clip clock and calls Sample, which writes the
 * pose and then fires events. OnDisable puts the recorded values back. bindings_ is one flat list
 * in state-then-track order, so Bind, RestoreBases and TrackOffset must walk the tracks the same
 * way.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <any>
#include <climits>
#include <cmath>
#include <optional>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/AssetPath.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/json/DataReader.h"

namespace qe {

// ---- Controller data ------------------------------------------------------------------------

enum class TrackProp { Offset, Rotation, Scale, Active, Field };

// One animated property of one object. After ParseTrack, times and values have the same length,
// hold at least one key, and the times never decrease; Sample indexes both without checking.
struct AnimTrack {
  std::string path;
  TrackProp prop = TrackProp::Offset;
  const TypeInfo* type = nullptr;  // for Field
  const FieldInfo* field = nullptr;
  // In seconds from the start of the state, unlike event times and state lengths, which are in
  // nanoseconds.
  std::vector<double> times;
  std::vector<nlohmann::json> values;  // per key: [x, y], number, bool or a field value
};

// A method call at a point of the clip. An event at time 0 does fire, because a fresh state's
// clock starts at -1, just before it.
struct AnimEvent {
  int64_t time = 0;
  std::string method;
  Arg arg;
};

struct AnimState {
  std::string name;
  int number = -1;  // the "state" value that selects it; -1: none
  // In nanoseconds. With 0 the clip has no end: its clock keeps running, and neither loop nor next
  // is ever looked at.
  int64_t length = 0;
  bool loop = false;
  // State entered when the clip ends; empty holds the last pose. Advance tests loop first, so a
  // looping state never reaches its next.
  std::string next;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;  // by time
};

// Not changed once loaded: animators with the same controller share one instance, so playback
// state belongs in Animator, not here.
struct AnimController {
  std::string name;
  bool realtime = false;
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<std::pair<std::string, std::string>> triggers;  // trigger -> state
  // Gives the index of the first state with that name, or -1. If two states share a name, the
  // later one can't be reached by name.
  int Find(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].name == n) return int(i);
    return -1;
  }
};

namespace {
// Animation values name no objects: a field value that is a reference is refused.
struct NoRefsCompile : CompileContext {
  int ResolveRef(std::string_view) const override { return -1; }
  bool ObjectHas(int, const TypeInfo*) const override { return false; }
  std::string CheckMethod(int, std::string_view, ArgKind) const override { return "animations call no methods here"; }
};

// Reads one track and returns false as soon as something is wrong, after the reader has recorded
// the fault that ParseController reports.
bool ParseTrack(const DataNode& t, AnimTrack& tr) {
  if (!t.ExpectObject()) return false;
  tr.path = t["path"].String();
  const std::optional<std::string> propName = t["property"].RequireString();
  if (!propName) return false;
  const std::string& prop = *propName;
  if (prop == "offset") tr.prop = TrackProp::Offset;
  else if (prop == "rotation") tr.prop = TrackProp::Rotation;
  else if (prop == "scale") tr.prop = TrackProp::Scale;
  else if (prop == "active") tr.prop = TrackProp::Active;
  else {
    // The first dot splits type from field: "Animator.speed" looks up the type Animator and then
    // its field speed. Both are resolved here, so component types must be registered before a
    // controller that names them is loaded.
    const size_t dot = prop.find('.');
    if (dot == std::string::npos)
      return t["property"].Fault("\"" + prop + "\": expected offset, rotation, scale, active or Component.field");
    tr.prop = TrackProp::Field;
    tr.type = FindType(prop.substr(0, dot));
    if (!tr.type) return t["property"].Fault("\"" + prop + "\": unknown component type");
    tr.field = tr.type->FindField(prop.substr(dot + 1));
    if (!tr.field) return t["property"].Fault("\"" + prop + "\": unknown field");
  }
  const DataNode keys = t["keys"];
  if (!keys.ExpectList()) return false;
  if (keys.Count() == 0) return keys.Fault("expected at least one key");
  for (size_t i = 0; i < keys.Count(); ++i) {
    const DataNode k = keys[i];
    if (!k.IsArray() || k.Count() < 2) return k.Fault("a key is [time, value...]");
    const std::optional<double> time = k[0].RequireNumber(0, 1e6);
    if (!time) return false;
    // Equal times are accepted and give a jump: with keys at 0, 1, 1 and 2, the value slides
    // towards the second key and switches to the third at exactly 1.
    if (!tr.times.empty() && *time < tr.times.back()) return k[0].Fault("key times must be in order");
    tr.times.push_back(*time);
    nlohmann::json v;
    if (tr.prop == TrackProp::Offset || tr.prop == TrackProp::Scale) {
      if (k.Count() != 3) return k.Fault("a key is [time, x, y]");
      const auto x = k[1].RequireNumber(-1e9, 1e9), y = k[2].RequireNumber(-1e9, 1e9);
      if (!x || !y) return false;
      v = nlohmann::json::array({*x, *y});
    } else if (tr.prop == TrackProp::Rotation || (tr.field && tr.field->ops->kind == FieldKind::Float)) {
      // Rotation and float fields are stored as plain numbers because these are the single values
      // Sample blends; bools and other field kinds switch from key to key.
      const auto x = k[1].RequireNumber(-1e9, 1e9);
      if (!x) return false;
      v = *x;
    } else if (tr.prop == TrackProp::Active) {
      if (!k[1].IsBool()) return k[1].Fault("expected true or false, found " + k[1].value().Dump());
      v = k[1].value().AsBool();
    } else {
      v = k[1].value().raw();
      // The field's own compile step judges the value while loading, so a bad one is reported with
      // its place in the file instead of turning up in Sample's decode during play.
      const std::string wrong = tr.field->ops->compile(v, NoRefsCompile());
      if (!wrong.empty()) return k[1].Fault(wrong);
    }
    tr.values.push_back(std::move(v));
  }
  return true;
}

// Reads one event. Without an "arg" the event keeps a default Arg and is still valid.
bool ParseEvent(const DataNode& e, AnimEvent& ev) {
  if (!e.ExpectObject()) return false;
  const std::optional<double> time = e["time"].RequireNumber(0, 1e6);
  const std::optional<std::string> method = e["method"].RequireString();
  if (!time || !method) return false;
  ev.time = SecondsToNanos(*time);
  ev.method = *method;
  const DataNode a = e["arg"];
  if (a.IsNull()) return true;
  // The JSON spelling picks the argument type: 3 is sent as an Int, while 3.0 is sent as a Float.
  // A whole number beyond the int range, such as 3000000000, also goes out as a Float, so the
  // narrowing cast below can't overflow.
  if (a.IsBool()) ev.arg = Arg::Bool(a.value().AsBool());
  else if (a.value().raw().is_number_integer() && a.IsInteger() && std::fabs(a.value().AsNumber()) <= 2147483647.0)
    ev.arg = Arg::Int(int(a.Integer()));
  else if (a.IsNumber()) ev.arg = Arg::Float(float(a.Number(0, -3.4e38, 3.4e38)));
  else if (a.IsString()) ev.arg = Arg::String(a.String());
  else return a.Fault("expected true, false, a number or a string");
  return true;
}
}  // namespace

// Reads a controller file through the checking reader; "" or the first fault. A faulty file
// is refused whole (the animator then plays nothing), never half-read.
static std::string ParseController(const std::string& name, const DataReader& file, AnimController& c) {
  if (!file.parsed()) return file.firstFault();
  const DataNode j = file.root();
  // Failing branches record their fault and then return this, so the caller gets the earliest
  // fault even if more were recorded after it.
  auto first = [&] { return file.firstFault(); };
  if (!j.IsObject()) return (j.Fault("expected an object"), first());
  if (j["format"].Integer(0) != 1) return (j["format"].Fault("expected 1"), first());
  c.name = name;
  c.realtime = j["realtime"].Bool(false);
  const DataNode states = j["states"];
  if (!states.ExpectList()) return first();
  if (states.Count() == 0) return (states.Fault("expected at least one state"), first());
  for (size_t si = 0; si < states.Count(); ++si) {
    const DataNode s = states[si];
    AnimState st;
    if (!s.ExpectObject()) return first();
    const std::optional<std::string> stateName = s["name"].RequireString();
    if (!stateName) return first();
    st.name = *stateName;
    if (s.Has("state")) {
      const auto number = s["state"].RequireInteger(-1, INT32_MAX);
      if (!number) return first();
      st.number = int(*number);
    }
    // The readers below hand back a value even when they record a fault, so the fault count is
    // compared after each group to notice a bad field.
    const auto before = file.faultCount();
    const double len = s["length"].Number(0, 0, 1e6);
    st.loop = s["loop"].Bool(false);
    st.next = s["next"].String();
    if (file.faultCount() != before) return first();
    st.length = SecondsToNanos(len);
    const DataNode tracks = s["tracks"];
    // A false result here isn't an error by itself: the state then simply has no tracks. The count
    // check after the loop tells a faulty entry from that case.
    if (tracks.ExpectList(false))
      for (size_t ti = 0; ti < tracks.Count(); ++ti) {
        AnimTrack tr;
        if (!ParseTrack(tracks[ti], tr)) return first();
        st.tracks.push_back(std::move(tr));
      }
    if (file.faultCount() != before) return first();
    const DataNode events = s["events"];
    if (events.ExpectList(false)) {
      for (size_t ei = 0; ei < events.Count(); ++ei) {
        AnimEvent ev;
        if (!ParseEvent(events[ei], ev)) return first();
        st.events.push_back(std::move(ev));
      }
      // Sample fires events in list order, so they must be sorted by time. The stable sort keeps
      // events of equal time in the order of the file.
      std::stable_sort(st.events.begin(), st.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    }
    if (file.faultCount() != before) return first();
    c.states.push_back(std::move(st));
  }
  // Checked only after all states are read, so a state may name one that comes later in the file.
  // Advance relies on this check: it passes the result of Find straight to Enter, which indexes
  // with it.
  for (size_t si = 0; si < c.states.size(); ++si)
    if (!c.states[si].next.empty() && c.Find(c.states[si].next) < 0)
      return (states[si]["next"].Fault("no state \"" + c.states[si].next + "\""), first());
  // Without a "default" the first state in the file is the one OnEnable enters.
  const std::string def = j["default"].String(c.states.front().name);
  if (!file.faults().empty()) return first();
  c.defaultState = c.Find(def);
  if (c.defaultState < 0) return (j["default"].Fault("no state \"" + def + "\""), first());
  const DataNode triggers = j["triggers"];
  if (triggers.ExpectList(false)) {
    for (size_t i = 0; i < triggers.Count(); ++i) {
      const DataNode t = triggers[i];
      const std::string trig = t["name"].String(), to = t["to"].String();
      if (!file.faults().empty()) return first();
      // Advance enters the target without testing the index, so a trigger to an unknown state has
      // to be refused here. If a trigger name is listed twice, the first entry wins.
      if (trig.empty() || c.Find(to) < 0) return (t.Fault("each trigger needs a name and an existing \"to\" state"), first());
      c.triggers.push_back({trig, to});
    }
  }
  return first();
}

// Uses the current engine's assets folder, or the relative folder "assets" when no engine exists.
std::shared_ptr<const AnimController> LoadAnimController(std::string_view name, std::string* error) {
  Engine* e = Engine::Current();
  return LoadAnimController(e ? e->options().assetsDir : "assets", name, error);
}

// The cache lives as long as the process and is keyed by folder and name, so engines with
// different asset folders don't mix. A file edited after its first load isn't read again.
std::shared_ptr<const AnimController> LoadAnimController(const std::string& assetsDir, std::string_view name,
                                                         std::string* error) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const AnimController>, std::less<>> cache;
  const std::string key = assetsDir + "|" + std::string(name);
  // Held through reading and parsing too: a second thread that asks for the same controller waits
  // and then gets the cached one instead of parsing it again.
  std::lock_guard<std::mutex> lock(mutex);
  // A hit returns without touching *error, even when the cached entry is null for a faulty file.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const std::string label = "animations/" + std::string(name) + ".json";
  std::string why;
  const std::string path = AssetFile(assetsDir, "animations", name, ".json", true, &why);
  std::string err;
  std::shared_ptr<AnimController> c;
  if (path.empty()) {
    err = label + ": refused: " + why;
  } else {
    c = std::make_shared<AnimController>();
    err = ParseController(std::string(name), DataReader::FromFile(label, path), *c);
    // Drops the half-filled controller, so callers see either a complete one or null.
    if (!err.empty()) c.reset();
  }
  if (error) *error = err;
  cache[key] = c;  // a faulty file is reported once
  return c;
}

// Runs the same parser on text in memory and throws the result away; neither the cache nor a
// controller file is involved.
std::string CheckAnimationText(std::string_view label, std::string_view name, std::string_view text) {
  AnimController c;
  return ParseController(std::string(name), DataReader::FromText(std::string(label), text), c);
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
    // The error text is empty when an earlier load already reported the same fault, so many
    // animators on one broken file log it once.
    if (!ctrl_ && !err.empty()) Log::Error(err);
  }
  // Registered even without a controller; Advance returns at once in that case.
  if (Engine* e = Engine::Current()) e->RegisterAnimator(handle());
}

// Each switch-on starts afresh: parameters and waiting triggers from the last showing are dropped.
// Bind must come before Enter, because Enter samples the first pose and would otherwise change the
// values Bind is to record.
void Animator::OnEnable() {
  if (!ctrl_) return;
  params_.clear();
  triggers_.clear();
  Bind();
  Enter(ctrl_->defaultState);
}

void Animator::OnDisable() { RestoreBases(); }

// Records the bases of all states in one go, before any clip has run, so two states that move the
// same object work from the same base.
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
      // Pushed even when the path finds no object. Leaving it out would shift each later index and
      // make tracks move the wrong targets.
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
      // bindings_ is empty if the animator was never bound, and then there is nothing to put back.
      if (k >= bindings_.size()) return;
      Binding& b = *bindings_[k++];
      GameObject* go = b.target.get();
      if (!go) continue;
      switch (tr.prop) {
        case TrackProp::Offset: go->transform.SetLocalPosition(b.basePos); break;
        case TrackProp::Rotation: go->transform.SetLocalRotation(b.baseRot); break;
        case TrackProp::Scale: go->transform.SetLocalScale(b.baseScale); break;
        case TrackProp::Active:
          // A track on the animator's own object is skipped, as in Sample: switching that object
          // here would turn the animator itself on or off from within its own disable call.
          if (go != gameObject()) go->SetActive(b.baseActive);
          break;
        case TrackProp::Field:
          // The component is looked up again by handle, since it may be gone by now. baseValue is
          // empty when the component was missing at Bind or its field type has no save.
          if (Component* c = detail::ResolveComponent(b.component); c && b.baseValue.has_value() && tr.field->ops->load)
            tr.field->ops->load(tr.field->address(c), b.baseValue);
          break;
      }
    }
}

const std::string& Animator::currentState() const {
  // Gives the no-state case something that outlives the call, because the name is returned by
  // reference.
  static const std::string none;
  return ctrl_ && state_ >= 0 ? ctrl_->states[size_t(state_)].name : none;
}

void Animator::SetInteger(std::string_view param, int value) {
  for (auto& [n, v] : params_)
    if (n == param) {
      // An unchanged value stops here, so setting "state" each frame doesn't restart the clip.
      if (v == value) return;
      v = value;
      goto changed;
    }
  params_.push_back({std::string(param), value});
changed:
  if (param != "state" || !ctrl_) return;
  for (size_t i = 0; i < ctrl_->states.size(); ++i)
    if (ctrl_->states[i].number == value) {
      // Storing a new number may still point at the running state; that state carries on without a
      // restart. Only the first state with the number is considered.
      if (int(i) != state_) Enter(int(i));
      return;
    }
}

int Animator::GetInteger(std::string_view param) const {
  for (auto& [n, v] : params_)
    if (n == param) return v;
  return 0;
}

// Only notes the name; the state change happens at the next Advance. Setting the same trigger
// twice before then counts once, and ResetTrigger can still take it back.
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

// The one place that changes state. The index must be valid. It poses the start of the clip at
// once but fires no events, so an event can't run inside the call that entered the state.
void Animator::Enter(int index) {
  state_ = index;
  stateNanos_ = -1;  // events at time 0 fire on the first advance
  // Lets Sample and Advance notice that an event entered a state, even when it re-entered the same
  // one and state_ looks unchanged.
  ++enterSerial_;
  const AnimState& st = ctrl_->states[size_t(index)];
  // Keeps the "state" parameter in step when Play, a trigger or next made the change. Otherwise
  // SetInteger would compare with an old number and ignore a real request. A state without a
  // number leaves the parameter alone.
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

// Index of a state's first binding: with states of 2, 3 and 4 tracks, state 2 starts at 2 + 3 = 5.
static size_t TrackOffset(const AnimController& c, int state) {
  size_t off = 0;
  for (int i = 0; i < state; ++i) off += c.states[size_t(i)].tracks.size();
  return off;
}

// Poses the current state at time to, then, if asked, fires the events in (from, to]. The pose
// comes first, so event methods see the objects where the clip has put them.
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
    // Keys at 0 s and 2 s with values 10 and 20 give u = 0.5 / 2 = 0.25 at 0.5 s, so the blended
    // value is 12.5.
    const float u = between && span > 0 ? float((t - tr.times[i]) / span) : 0.0f;
    const auto& a = tr.values[i];
    const auto& z = between ? tr.values[i + 1] : a;
    auto lerp = [&](const nlohmann::json& x, const nlohmann::json& y) {
      return Mathf::Lerp(float(x.get<double>()), float(y.get<double>()), u);
    };
    switch (tr.prop) {
      case TrackProp::Offset:
        // Offsets and rotations are added to the recorded base and scales multiply it, so one clip
        // suits objects placed differently. Field values replace what is there.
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
  // Compared after each event: if a method entered a state, the remaining events belong to a clip
  // that is no longer playing.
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
  // Handled before the time test below, so a trigger works even while game time stands still.
  // Several triggers are applied in the order they were set, and the last one decides the state. A
  // name the controller doesn't know is dropped.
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
  // Speed scales whichever clock was chosen. A zero or negative speed leaves nothing to advance,
  // so clips never run backwards.
  dt = static_cast<int64_t>(double(dt) * double(speed));
  if (dt <= 0) return;  // frozen at time scale 0
  // One long frame can pass several clip ends, each taking one turn. The limit keeps very short
  // clips that loop or lead to each other from holding up the frame: a 1 ms loop in a 100 ms frame
  // runs 64 laps and the rest is dropped.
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
    // Time past the end carries over. At 0.9 s of a 1 s loop, a 0.25 s step fires events in (0.9,
    // 1.0] and then plays the first 0.15 s of the next lap, so loops keep their pace at any frame
    // rate.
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
    // Parked at the end: later calls sample the final pose again, and no event fires twice because
    // the range (length, length] is empty.
    stateNanos_ = st.length;
    return;
  }
}

}  // namespace qe
