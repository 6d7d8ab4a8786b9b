/*
 * Turns scene and prefab JSON into a checked, flat list of objects, then creates live objects from
 * that list. Text goes through ParseStrict into TemplateCompiler::Run, which first lays out the
 * object tree and sets component field values aside in pending_, then compiles those values once
 * the objects have their indexes. A placed prefab comes from TemplateCache as its own finished
 * template and is copied in with its indexes shifted. References are stored as object indexes, so
 * InstantiateTemplate creates objects in list order and fills fields last. The formatting code at
 * the end stands apart: it reorders a file's keys without compiling it.
 */
#include "engine/scene/SceneTemplate.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/FileText.h"
#include "engine/core/AssetPath.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace qe {

namespace {

using json = nlohmann::json;

// Builds the tree as json::parse does and refuses duplicated keys (nlohmann keeps the last
// silently). A SAX handler in front of the library's own tree builder: the parse callback this
// replaces cost more than the parse itself.
class StrictBuilder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  // With false as the second argument the library's builder answers a syntax error by returning
  // false instead of throwing.
  explicit StrictBuilder(json& out) : dom_(out, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  // Arrays do not touch depth_, so an object inside a list counts as one level below the object
  // that holds the list. Slots are cleared on entry; otherwise the keys of an earlier sibling
  // would look like duplicates.
  bool start_object(std::size_t n) {
    // One key list per open object, kept between objects so their strings are reused.
    if (keys_.size() <= depth_) keys_.emplace_back();
    keys_[depth_].clear();
    if (path_.size() <= depth_) path_.emplace_back();
    path_[depth_].clear();
    ++depth_;
    return dom_.start_object(n);
  }
  // Remembers the first duplicate and lets parsing run on, so a syntax error later in the text
  // takes precedence in ParseStrict. In {"a":{"b":1,"b":2}} the second b arrives with depth_ 2 and
  // path_[0] "a", giving "a: b: duplicated key"; in the outermost object the place is written "-".
  bool key(string_t& k) {
    // start_object has already raised depth_, so the open object's slot is depth_ - 1.
    std::vector<std::string>& seen = keys_[depth_ - 1];
    if (dup_.empty() && std::find(seen.begin(), seen.end(), k) != seen.end()) {
      std::string where;
      // Stops before the innermost slot, which holds the previous key of this same object and not
      // a parent.
      for (size_t i = 0; i + 1 < depth_; ++i)
        if (!path_[i].empty()) where += (where.empty() ? "" : "/") + path_[i];
      dup_ = (where.empty() ? "-" : where) + ": " + k + ": duplicated key";
    }
    seen.push_back(k);
    path_[depth_ - 1] = k;
    return dom_.key(k);
  }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return dom_.start_array(n); }
  bool end_array() { return dom_.end_array(); }
  // Keeps the byte position because ParseStrict builds its message from that, not from the
  // library's own text.
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    errorByte_ = position;
    failed_ = true;
    return dom_.parse_error(position, token, ex);
  }

  bool failed() const { return failed_; }
  size_t errorByte() const { return errorByte_; }
  const std::string& duplicate() const { return dup_; }

 private:
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::vector<std::vector<std::string>> keys_;  // per open object: its keys so far
  std::vector<std::string> path_;               // per open object: the key being read
  size_t depth_ = 0;
  std::string dup_;
  bool failed_ = false;
  size_t errorByte_ = 0;
};

// Parses without exceptions and refuses duplicated keys.
bool ParseStrict(std::string_view text, json& out, std::string& error) {
  StrictBuilder b(out);
  // The last argument makes the parser demand the end of input after the value, so trailing text
  // is an error too.
  const bool ok = json::sax_parse(text.begin(), text.end(), &b, json::input_format_t::json, true);
  if (!ok || b.failed()) {
    // A half-built tree must not pass for a result. After a duplicated key, by contrast, out keeps
    // the built tree, so callers have to go by the return value.
    out = json(json::value_t::discarded);
    error = "-: -: not JSON (byte " + std::to_string(b.errorByte()) + ")";
    return false;
  }
  if (!b.duplicate().empty()) {
    error = b.duplicate();
    return false;
  }
  return true;
}

bool ReadFile(const std::string& path, std::string& out) {
  return ReadFileText(path, out);
}

// Shifts compiled references after objects have moved to new indexes. An object counts as a
// reference when "$ref" is its single key and holds an integer; other objects and arrays are
// searched through. With offset 5, {"$ref": 2} becomes {"$ref": 7} at whatever depth it sits.
void OffsetRefs(json& v, int offset) {
  if (v.is_object()) {
    if (v.size() == 1 && v.contains("$ref") && v["$ref"].is_number_integer()) {
      v["$ref"] = v["$ref"].get<int>() + offset;
      return;
    }
    for (auto& e : v) OffsetRefs(e, offset);
  } else if (v.is_array()) {
    for (auto& e : v) OffsetRefs(e, offset);
  }
}

}  // namespace

// ---- Compiler -------------------------------------------------------------------------------

class TemplateCompiler : public CompileContext {
 public:
  // One compiler serves one file: out_, scopes_ and pending_ belong to a single Run.
  TemplateCompiler(std::string label, TemplateCache* cache) : label_(std::move(label)), cache_(cache) {}
  std::string_view assetsDir() const override { return cache_ ? std::string_view(cache_->assetsDir()) : std::string_view(); }

  std::shared_ptr<SceneTemplate> Run(std::string_view text, bool isPrefab, std::string* error) {
    json root;
    std::string perr;
    if (!ParseStrict(text, root, perr)) return Fail(error, perr);
    if (!root.is_object()) return Fail(error, "-: -: expected an object");
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "format" && it.key() != (isPrefab ? "root" : "objects"))
        return Fail(error, "-: " + it.key() + ": unknown key");
    if (!root.contains("format") || root["format"] != 1) return Fail(error, "-: format: expected 1");
    out_ = std::make_shared<SceneTemplate>();
    // The id table of this file. A prefab file is compiled by its own compiler with its own table,
    // so both files may use the same id without a clash.
    scopes_.emplace_back();
    if (isPrefab) {
      if (!root.contains("root") || !root["root"].is_object()) return Fail(error, "-: root: expected an object");
      if (!Object(root["root"], -1, 0)) return Fail(error, error_);
    } else {
      if (!root.contains("objects") || !root["objects"].is_array()) return Fail(error, "-: objects: expected a list");
      for (auto& o : root["objects"])
        if (!Object(o, -1, 0)) return Fail(error, error_);
    }
    // Values last: references may point forward.
    for (auto& p : pending_) {
      scope_ = p.scope;
      // Compiling may rewrite p.value in place, as when a reference becomes its "$ref" form, so
      // the range check and the stored value below use the compiled form.
      std::string err = p.field->ops->compile(p.value, *this);
      // Both ends of the range are allowed. With lo 0 and hi 1, the value 1 passes and 1.5 gives
      // "out of range 0..1: 1.5".
      if (err.empty() && p.field->hasRange && p.value.is_number()) {
        const double d = p.value.get<double>();
        if (d < p.field->lo || d > p.field->hi) {
          std::ostringstream os;
          os << "out of range " << p.field->lo << ".." << p.field->hi << ": " << p.value.dump();
          err = os.str();
        }
      }
      if (!err.empty()) {
        const std::string label = p.label.empty() ? p.type->name + "." + std::string(p.key) : p.label;
        return Fail(error, out_->objects[size_t(p.object)].path + ": " + label + ": " + err);
      }
      auto& comp = out_->objects[size_t(p.object)].components[size_t(p.component)];
      bool replaced = false;
      // A value copied from a prefab is already in the list, so a "set" entry overwrites it
      // instead of adding a second value for the same field. If two pending entries name one
      // field, as Type.x and Type[0].x do, the later one wins.
      for (auto& v : comp.values)
        if (v.field == p.field) {
          v.value = p.value;
          replaced = true;
        }
      if (!replaced) comp.values.push_back({p.field, std::move(p.value)});
    }
    return out_;
  }

  // CompileContext
  int ResolveRef(std::string_view ref) const override {
    // A reference is "@id" or "@id/Child/Grandchild". For "@door/Lock/Key" the table gives the
    // object with id "door", then the loop steps to its child "Lock" and on to "Key"; among
    // children of the same name the first one wins. A missing "@", an unknown id or an unmatched
    // part gives -1. Objects inside a placed prefab are reached through the instance's id, since
    // ids written in the prefab file are not in this table.
    if (ref.empty() || ref[0] != '@') return -1;
    ref.remove_prefix(1);
    const size_t slash = ref.find('/');
    const std::string id(ref.substr(0, slash));
    const auto& ids = scopes_[size_t(scope_)];
    auto it = ids.find(id);
    if (it == ids.end()) return -1;
    int index = it->second;
    if (slash == std::string_view::npos) return index;
    std::string_view rest = ref.substr(slash + 1);
    while (!rest.empty()) {
      const size_t s = rest.find('/');
      const std::string_view part = rest.substr(0, s);
      int next = -1;
      for (int c : out_->objects[size_t(index)].children)
        if (out_->objects[size_t(c)].name == part) {
          next = c;
          break;
        }
      if (next < 0) return -1;
      index = next;
      rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
    }
    return index;
  }
  // The index must be a valid one, such as a result of ResolveRef that is not -1.
  bool ObjectHas(int index, const TypeInfo* type) const override {
    for (auto& c : out_->objects[size_t(index)].components)
      if (c.type->IsA(type)) return true;
    return false;
  }
  // An empty result means the call fits. The first component with a method of that name decides,
  // and later components are not asked. Int, Float and Bool stand in for one another, so a Float
  // method given an Int passes, while other kinds must match exactly.
  std::string CheckMethod(int index, std::string_view name, ArgKind kind) const override {
    const TObject& o = out_->objects[size_t(index)];
    for (auto& c : o.components) {
      const MethodInfo* m = c.type->FindMethod(name);
      if (!m) continue;
      const bool numeric = (m->arg == ArgKind::Int || m->arg == ArgKind::Float || m->arg == ArgKind::Bool) &&
                           (kind == ArgKind::Int || kind == ArgKind::Float || kind == ArgKind::Bool);
      if (m->arg == kind || numeric) return "";
      return std::string("method \"") + std::string(name) + "\" of " + c.type->name + " takes " +
             ArgKindName(m->arg) + ", given " + ArgKindName(kind);
    }
    return "no method \"" + std::string(name) + "\" on \"" + o.path + "\"";
  }

 private:
  // A field value waiting for every object (references may point forward). Its label for
  // messages: `label`, or else type.key (a key of the parsed document, which outlives this).
  struct Pending {
    // Indexes and not pointers, because the vectors of objects and components may move while the
    // tree is still growing.
    int object, component;
    const FieldInfo* field;
    json value;
    int scope;
    std::string label;
    const TypeInfo* type = nullptr;
    std::string_view key;
  };

  std::shared_ptr<SceneTemplate> Fail(std::string* error, const std::string& what) {
    if (error) *error = label_ + ": " + what;
    return nullptr;
  }
  // Returns false so that the walking methods can write "return Error(...)". Run then hands error_
  // to Fail, which puts the file's label in front.
  bool Error(const std::string& what) {
    error_ = what;
    return false;
  }

  std::string PathFor(int parent, const std::string& name) const {
    return parent >= 0 ? out_->objects[size_t(parent)].path + "/" + name : name;
  }

  // Appending may move the objects vector, so a TObject reference taken before this call may
  // dangle; callers hold on to the returned index instead. The parent has to be in the list
  // already, which gives the parent-first order that InstantiateTemplate relies on.
  int NewObject(int parent, const std::string& name) {
    TObject o;
    o.name = name;
    o.parent = parent;
    o.path = PathFor(parent, name);
    out_->objects.push_back(std::move(o));
    const int index = int(out_->objects.size()) - 1;
    if (parent >= 0) out_->objects[size_t(parent)].children.push_back(index);
    else out_->roots.push_back(index);
    return index;
  }

  // Ids are optional. A slash is refused because ResolveRef ends the id at the first one, and a
  // second use of an id is an error instead of silently pointing elsewhere.
  bool RegisterId(const json& o, int index, int scope, const std::string& path) {
    if (!o.contains("id")) return true;
    if (!o["id"].is_string() || o["id"].get<std::string>().empty()) return Error(path + ": id: expected a non-empty string");
    const std::string id = o["id"].get<std::string>();
    if (id.find('/') != std::string::npos) return Error(path + ": id: \"" + id + "\" may not contain '/'");
    if (!scopes_[size_t(scope)].emplace(id, index).second) return Error(path + ": id: duplicate id \"" + id + "\"");
    return true;
  }

  // Transform and flags shared by objects and prefab instances.
  bool Properties(const json& o, TObject& t, bool instance) {
    // Writes just the keys that are present: a plain object keeps the TObject defaults for the
    // rest, an instance keeps what its prefab set. The name is checked here but stored by the
    // callers, since the path is built from it.
    const std::string& path = t.path;
    static const std::set<std::string> objectKeys = {"name", "id", "tag", "layer", "active", "position",
                                                     "rotation", "scale", "components", "children"};
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string& k = it.key();
      if (objectKeys.count(k)) continue;
      if (instance && (k == "prefab" || k == "set")) continue;
      return Error(path + ": " + k + ": unknown key");
    }
    if (o.contains("name") && !o["name"].is_string()) return Error(path + ": name: expected a string");
    if (o.contains("tag")) {
      if (!o["tag"].is_string()) return Error(path + ": tag: expected a string");
      t.tag = o["tag"].get<std::string>();
    }
    if (o.contains("layer")) {
      // The check has to come before get<int>(), which throws on a value that is not a number.
      std::string e = codec::CheckNumber(o["layer"], 0, 31, true);
      if (!e.empty()) return Error(path + ": layer: " + e);
      t.layer = o["layer"].get<int>();
    }
    if (o.contains("active")) {
      if (!o["active"].is_boolean()) return Error(path + ": active: expected true or false");
      t.active = o["active"].get<bool>();
    }
    // An absent key counts as success and leaves v untouched. The two elements are read after the
    // check has accepted the value.
    auto vec = [&](const char* key, Vec2& v) {
      auto it = o.find(key);
      if (it == o.end()) return true;
      const json& value = *it;
      std::string e = codec::CompileVec2(const_cast<json&>(value));  // checks, changes nothing
      if (!e.empty()) return Error(path + ": " + key + ": " + e);
      v = {float(value[0].get<double>()), float(value[1].get<double>())};
      return true;
    };
    if (!vec("position", t.position) || !vec("scale", t.scale)) return false;
    if (o.contains("rotation")) {
      std::string e = codec::CheckNumber(o["rotation"], -1e9, 1e9, false);
      if (!e.empty()) return Error(path + ": rotation: " + e);
      t.rotation = float(o["rotation"].get<double>());
    }
    return true;
  }

  // `list` belongs to the document being compiled: field values are moved out of it.
  bool Components(const json& constList, int index) {
    // Moving avoids copying large values but leaves emptied ones in the document, so nothing may
    // read these fields from it afterwards. Keys are not moved, and pending entries still view
    // them.
    json& list = const_cast<json&>(constList);
    const std::string path = out_->objects[size_t(index)].path;
    if (!list.is_array()) return Error(path + ": components: expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      json& c = list[i];
      auto at = [&] { return path + ": components[" + std::to_string(i) + "]"; };
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return Error(at() + ": type: a component needs a \"type\"");
      const std::string& typeName = c["type"].get_ref<const std::string&>();
      const TypeInfo* type = FindType(typeName);
      if (!type) return Error(at() + ": type: unknown component type \"" + typeName + "\"");
      if (!type->create) return Error(at() + ": type: " + typeName + " cannot be created (abstract)");
      TComponent tc;
      tc.type = type;
      if (c.contains("enabled")) {
        if (!c["enabled"].is_boolean()) return Error(path + ": " + typeName + ".enabled: expected true or false");
        tc.enabled = c["enabled"].get<bool>();
      }
      // New components go behind those already there. On an instance that means behind the
      // prefab's own, whose positions stay the same.
      auto& comps = out_->objects[size_t(index)].components;
      comps.push_back(std::move(tc));
      const int ci = int(comps.size()) - 1;
      for (auto it = c.begin(); it != c.end(); ++it) {
        if (it.key() == "type" || it.key() == "enabled") continue;
        // The field name is looked up during the walk, so an unknown one is reported here, while a
        // bad value comes to light later in Run.
        const FieldInfo* f = type->FindField(it.key());
        if (!f) return Error(path + ": " + typeName + "." + it.key() + ": unknown field");
        pending_.push_back({index, ci, f, std::move(it.value()), scope_, {}, type, it.key()});
      }
    }
    return true;
  }

  // Goes depth-first and appends an object before its children. depth is 0 at a root, so 64 levels
  // below it are allowed; levels inside a placed prefab are not added, as that file is compiled
  // with its own count.
  bool Object(const json& o, int parent, int depth) {
    if (depth > 64) return Error(PathFor(parent, "?") + ": children: nested too deeply");
    if (!o.is_object()) return Error(PathFor(parent, "?") + ": expected an object");
    if (o.contains("prefab")) return Instance(o, parent, depth);
    // A name of the wrong type falls back to the default here, because Properties reports it just
    // below with a path to show.
    const std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "GameObject";
    const int index = NewObject(parent, name);
    if (!Properties(o, out_->objects[size_t(index)], false)) return false;
    if (!RegisterId(o, index, scope_, out_->objects[size_t(index)].path)) return false;
    if (o.contains("components") && !Components(o["components"], index)) return false;
    if (o.contains("children")) {
      if (!o["children"].is_array()) return Error(out_->objects[size_t(index)].path + ": children: expected a list");
      for (auto& c : o["children"])
        if (!Object(c, index, depth + 1)) return false;
    }
    return true;
  }

  // Works in a fixed order: copy the prefab's objects, rename the root, apply the properties, then
  // "set", and last the instance's own components and children. As "set" runs before those
  // additions, its paths and component numbers refer to what the prefab brought along.
  bool Instance(const json& o, int parent, int depth) {
    const std::string where = PathFor(parent, o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "?");
    if (!o["prefab"].is_string()) return Error(where + ": prefab: expected a prefab name");
    const std::string prefabName = o["prefab"].get<std::string>();
    if (!cache_) return Error(where + ": prefab: prefabs cannot be used here");
    std::string perr;
    // May compile the prefab on the spot, which recurses through the instances nested in it. The
    // template is shared with the cache and other instances, so its objects are copied before
    // being changed.
    auto prefab = cache_->Prefab(prefabName, &perr);
    if (!prefab) {
      if (perr.find("no prefab") != std::string::npos) return Error(where + ": prefab: no prefab \"" + prefabName + "\"");
      return Error(where + ": prefab: " + perr);
    }
    // Copy the prefab's objects; its internal references shift with them.
    const int offset = int(out_->objects.size());
    // If 5 objects exist already, offset is 5 and a prefab of three takes indexes 5 to 7: its root
    // gets the given parent, a child's parent 0 becomes 5, and a reference to object 2 becomes 7.
    // Parents precede children in the prefab as well, so PathFor finds the parent copied and its
    // path up to date.
    for (size_t i = 0; i < prefab->objects.size(); ++i) {
      TObject t = prefab->objects[i];
      t.parent = t.parent >= 0 ? t.parent + offset : parent;
      for (int& c : t.children) c += offset;
      for (auto& comp : t.components)
        for (auto& v : comp.values) OffsetRefs(v.value, offset);
      t.path = PathFor(t.parent, t.name);
      out_->objects.push_back(std::move(t));
    }
    // A prefab file has a single root and it is compiled first, so its copy sits exactly at
    // offset.
    const int root = offset;
    if (parent >= 0) out_->objects[size_t(parent)].children.push_back(root);
    else out_->roots.push_back(root);
    TObject& r = out_->objects[size_t(root)];
    if (o.contains("name") && o["name"].is_string()) r.name = o["name"].get<std::string>();
    // The copied paths were built with the prefab's own root name. They must follow the instance's
    // name before later errors quote them.
    RePath(root);
    if (!Properties(o, out_->objects[size_t(root)], true)) return false;
    if (!RegisterId(o, root, scope_, out_->objects[size_t(root)].path)) return false;
    if (o.contains("set")) {
      if (!o["set"].is_object()) return Error(out_->objects[size_t(root)].path + ": set: expected an object");
      // Entries come in sorted key order, as nlohmann's json stores them, not in the order written
      // in the file.
      for (auto it = o["set"].begin(); it != o["set"].end(); ++it)
        if (!Override(root, prefabName, it.key(), it.value())) return false;
    }
    if (o.contains("components") && !Components(o["components"], root)) return false;
    if (o.contains("children")) {
      if (!o["children"].is_array()) return Error(out_->objects[size_t(root)].path + ": children: expected a list");
      for (auto& c : o["children"])
        if (!Object(c, root, depth + 1)) return false;
    }
    return true;
  }

  // Works from the top down, because PathFor reads the parent's path, which must already be right.
  void RePath(int index) {
    TObject& t = out_->objects[size_t(index)];
    t.path = PathFor(t.parent, t.name);
    for (int c : t.children) RePath(c);
  }

  // "Child/Path:Type.field", "Type[1].field", "Child:active" (position, rotation, scale, name, tag too).
  bool Override(int root, const std::string& prefabName, const std::string& key, const json& value) {
    // "Child/Path:Type[1].field" splits at the last colon into the path "Child/Path" and the
    // member "Type[1].field". The path is walked by child names from the instance's root; without
    // a colon the root itself is the target. A key that matches nothing is an error, so an
    // override cannot go stale unnoticed when the prefab changes.
    const std::string rootPath = out_->objects[size_t(root)].path;
    auto nomatch = [&](const std::string& why) {
      return Error(rootPath + ": set." + key + ": " + why + " in prefab \"" + prefabName + "\"");
    };
    std::string path, member = key;
    if (const size_t colon = key.rfind(':'); colon != std::string::npos) {
      path = key.substr(0, colon);
      member = key.substr(colon + 1);
    }
    int target = root;
    std::string_view rest = path;
    while (!rest.empty()) {
      const size_t s = rest.find('/');
      const std::string_view part = rest.substr(0, s);
      int next = -1;
      for (int c : out_->objects[size_t(target)].children)
        if (out_->objects[size_t(c)].name == part) next = c;
      if (next < 0) return nomatch("no object \"" + path + "\"");
      target = next;
      rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
    }
    TObject& t = out_->objects[size_t(target)];
    const size_t dot = member.find('.');
    if (dot == std::string::npos) {
      static const std::set<std::string> props = {"active", "position", "rotation", "scale", "name", "tag", "layer"};
      if (!props.count(member)) return nomatch("no property \"" + member + "\"");
      // A one-key object lets the value pass through the same checks as an ordinary object's
      // property.
      json wrapper = json::object();
      wrapper[member] = value;
      // Names are handled apart because Properties does not store them and a rename has to refresh
      // the paths of the whole subtree.
      if (member == "name") {
        if (!value.is_string()) return Error(t.path + ": name: expected a string");
        t.name = value.get<std::string>();
        RePath(target);
        return true;
      }
      return Properties(wrapper, t, false);
    }
    std::string typeName = member.substr(0, dot);
    const std::string fieldName = member.substr(dot + 1);
    int nth = 0;
    // "Type[1]" gives nth 1 and typeName "Type". Without brackets nth stays 0, which picks the
    // first component of that type.
    if (const size_t br = typeName.find('['); br != std::string::npos && typeName.back() == ']') {
      nth = std::atoi(typeName.c_str() + br + 1);
      typeName = typeName.substr(0, br);
    }
    int ci = -1, seen = 0;
    // seen rises just for components of the wanted type, as && skips the increment for others.
    // Looking for Type[1] among Type, Other, Type, the first compares 0 with 1 and the third 1
    // with 1, so ci becomes 2.
    for (size_t i = 0; i < t.components.size(); ++i)
      if (t.components[i].type->name == typeName && seen++ == nth) ci = int(i);
    if (ci < 0) return nomatch("no " + typeName + " component on \"" + t.path + "\"");
    // The enabled flag belongs to the TComponent and not to the type's fields, so it is set at
    // once and does not wait in pending_.
    if (fieldName == "enabled") {
      if (!value.is_boolean()) return Error(t.path + ": " + typeName + ".enabled: expected true or false");
      t.components[size_t(ci)].enabled = value.get<bool>();
      return true;
    }
    const FieldInfo* f = t.components[size_t(ci)].type->FindField(fieldName);
    if (!f) return nomatch("no field " + typeName + "." + fieldName);
    // The value is compiled in the placing file's scope, so an "@id" in it means an id of that
    // file and not one of the prefab's. A ready label is passed because type and key stay empty.
    pending_.push_back({target, ci, f, value, scope_, typeName + "." + fieldName, nullptr, {}});
    return true;
  }

  std::string label_;
  TemplateCache* cache_;
  std::shared_ptr<SceneTemplate> out_;
  std::vector<std::map<std::string, int>> scopes_;
  int scope_ = 0;
  std::vector<Pending> pending_;
  std::string error_;
};

std::shared_ptr<SceneTemplate> TemplateCache::Compile(std::string_view label, std::string_view text, bool isPrefab,
                                                      TemplateCache* cache, std::string* error) {
  TemplateCompiler c{std::string(label), cache};
  auto t = c.Run(text, isPrefab, error);
  // A template loaded through Get is therefore named with its extension, as in "name.json".
  if (t) t->name = std::string(label);
  return t;
}

std::shared_ptr<const SceneTemplate> TemplateCache::Get(const std::string& kind, std::string_view name,
                                                        std::string* error, std::vector<std::string>&) {
  const std::string key = kind + "/" + std::string(name);
  // Held through the whole compile, since compiling_ describes one chain of nested prefabs. It has
  // to be recursive: an instance in the text calls Prefab, which comes back here on the same
  // thread.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  // If A places B and B places A, compiling_ holds A and B when A is asked for again. The error
  // ends what would otherwise be endless recursion.
  if (std::find(compiling_.begin(), compiling_.end(), key) != compiling_.end()) {
    if (error) *error = key + ".json: -: prefab: \"" + std::string(name) + "\" contains itself";
    return nullptr;
  }
  const std::string label = std::string(name) + ".json";
  std::string text;
  // The name is checked before it becomes part of a file path. A refused name and an unreadable
  // file give the same message.
  if (!CheckAssetName(name).empty() || !ReadFile(assetsDir_ + "/" + key + ".json", text)) {
    if (error) *error = label + ": -: -: " + (kind == "prefabs" ? "no prefab \"" : "no scene \"") + std::string(name) + "\"";
    return nullptr;
  }
  compiling_.push_back(key);
  auto t = Compile(label, text, kind == "prefabs", this, error);
  compiling_.pop_back();
  // Failures are not stored, so the next request reads the file again. A stored template answers
  // later requests without a look at the file.
  if (t) cache_[key] = t;
  return t;
}

std::shared_ptr<const SceneTemplate> TemplateCache::Scene(std::string_view name, std::string* error) {
  std::vector<std::string> stack;
  return Get("scenes", name, error, stack);
}

std::shared_ptr<const SceneTemplate> TemplateCache::Prefab(std::string_view name, std::string* error) {
  std::vector<std::string> stack;
  return Get("prefabs", name, error, stack);
}

// Tells whether the file is there, not whether it compiles. With ec passed, a file system error
// reads as false instead of throwing.
bool TemplateCache::SceneExists(std::string_view name) const {
  std::error_code ec;
  return CheckAssetName(name).empty() &&
         std::filesystem::exists(assetsDir_ + "/scenes/" + std::string(name) + ".json", ec);
}

// ---- Creating objects -----------------------------------------------------------------------

std::vector<Handle> InstantiateTemplate(Engine& engine, const SceneTemplate& t, uint32_t sceneId, GameObject* parent) {
  // Runs parallel to t.objects: entry i is the handle of object i. A parent comes earlier in the
  // list, so its handle exists when the child needs it, and compiled references index this same
  // vector.
  std::vector<Handle> created;
  created.reserve(t.objects.size());
  for (const TObject& o : t.objects) {
    GameObject* p = o.parent >= 0 ? engine.ResolveObject(created[size_t(o.parent)]) : parent;
    GameObject* go = engine.CreateObject(o.name, p, sceneId);
    go->tag = o.tag;
    go->layer = o.layer;
    if (!o.active) go->SetActive(false);
    go->transform.SetLocalPosition(o.position);
    go->transform.SetLocalRotation(o.rotation);
    go->transform.SetLocalScale(o.scale);
    created.push_back(go->handle());
  }
  struct Ctx : DecodeContext {
    const std::vector<Handle>* objs;
    // An index outside the list decodes to an empty handle.
    Handle ObjectAt(int i) const override { return i >= 0 && size_t(i) < objs->size() ? (*objs)[size_t(i)] : Handle{}; }
  } ctx;
  ctx.objs = &created;
  // All components first, then their fields, so references to components resolve.
  std::vector<std::pair<Component*, const TComponent*>> comps;
  for (size_t i = 0; i < t.objects.size(); ++i) {
    GameObject* go = engine.ResolveObject(created[i]);
    for (const TComponent& tc : t.objects[i].components) {
      Component* c = engine.AddComponent(go, tc.type);
      // A component that could not be added stays out of comps, so its field values are skipped as
      // well.
      if (!c) continue;
      if (!tc.enabled) c->SetEnabled(false);
      comps.push_back({c, &tc});
    }
  }
  for (auto& [c, tc] : comps)
    for (const TValue& v : tc->values) v.field->ops->decode(v.value, v.field->address(c), ctx);
  return created;
}

// ---- Canonical layout -----------------------------------------------------------------------

namespace {
using ojson = nlohmann::ordered_json;

ojson Canonical(const json& v, bool isComponent);

// Known keys come first in the fixed order; unknown ones are kept and follow sorted. An object
// with the keys name, x and id comes out as id, name, x. Children and objects hold further objects
// and recurse here, while components go to Canonical, which has its own leading keys.
ojson CanonicalObject(const json& o) {
  if (!o.is_object()) return Canonical(o, false);  // not an object: nothing to order (the checker says why)
  static const std::vector<std::string> order = {"format", "root", "objects", "id", "prefab", "name", "tag", "layer",
                                                 "active", "position", "rotation", "scale", "set", "components",
                                                 "children"};
  ojson out = ojson::object();
  for (const auto& k : order)
    if (o.contains(k)) {
      if (k == "components") {
        ojson list = ojson::array();
        for (auto& c : o[k]) list.push_back(Canonical(c, true));
        out[k] = list;
      } else if (k == "children" || k == "objects") {
        ojson list = ojson::array();
        for (auto& c : o[k]) list.push_back(CanonicalObject(c));
        out[k] = list;
      } else if (k == "root") {
        out[k] = CanonicalObject(o[k]);
      } else {
        out[k] = Canonical(o[k], false);
      }
    }
  for (auto it = o.begin(); it != o.end(); ++it)
    if (std::find(order.begin(), order.end(), it.key()) == order.end()) out[it.key()] = Canonical(it.value(), false);
  return out;
}

// ojson keeps insertion order, so the order of these assignments is the order in the written text.
// The component flag is not passed down: objects nested in a field value are simply sorted.
ojson Canonical(const json& v, bool isComponent) {
  if (v.is_object()) {
    ojson out = ojson::object();
    if (isComponent) {
      if (v.contains("type")) out["type"] = v["type"];
      if (v.contains("enabled")) out["enabled"] = v["enabled"];
    }
    for (auto it = v.begin(); it != v.end(); ++it) {  // json objects iterate sorted
      if (isComponent && (it.key() == "type" || it.key() == "enabled")) continue;
      out[it.key()] = Canonical(it.value(), false);
    }
    return out;
  }
  if (v.is_array()) {
    ojson out = ojson::array();
    for (auto& e : v) out.push_back(Canonical(e, false));
    return out;
  }
  return ojson(v);
}
}  // namespace

// Scene rules are not checked, so a file that would not compile can still be laid out. A
// duplicated key returns false just as broken JSON does, and out is then left as it was.
bool FormatSceneText(std::string_view text, std::string& out) {
  json root;
  std::string err;
  if (!ParseStrict(text, root, err)) return false;
  // Non-ASCII text is written as it is, and bytes that are not valid UTF-8 would be replaced
  // instead of making dump throw.
  out = CanonicalObject(root).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  return true;
}

}  // namespace qe
