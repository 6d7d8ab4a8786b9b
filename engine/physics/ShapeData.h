#pragma once
// Value types of collider geometry that check themselves when a scene is compiled, and the
// checks the physics system runs again on the body-space shapes before anything reaches
// Box2D (its assertions are compiled in: a degenerate polygon aborts the process).
#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace qe {

namespace physics_limits {
inline constexpr int kMaxPolygonPoints = 8;     // Box2D's b2_maxPolygonVertices
inline constexpr float kMinPointDistance = 0.01f;  // two points closer than this are one
inline constexpr float kMinSize = 0.01f;           // smallest box side, circle radius x 2
inline constexpr float kMaxCoordinate = 1e5f;      // any length or coordinate, in units
inline constexpr float kMinArea = 1e-5f;           // Box2D asserts on (near) zero area
}  // namespace physics_limits

// A box size: both sides in [kMinSize, kMaxCoordinate]. Reads and writes like a Vec2.
struct Size2 : Vec2 {
  constexpr Size2() = default;
  constexpr Size2(float x_, float y_) : Vec2(x_, y_) {}
  constexpr Size2(Vec2 v) : Vec2(v) {}  // NOLINT: a size is a vector
};

// A convex polygon, [[x, y], ...]: 3 to 8 points, finite, no two closer than
// kMinPointDistance, strictly convex (no three in a line), either winding.
struct PolygonPoints {
  std::vector<Vec2> points;
  bool operator==(const PolygonPoints&) const = default;
};

// An open polyline for ground, [[x, y], ...]: at least 2 points, finite, no two consecutive
// points closer than kMinPointDistance.
struct EdgePoints {
  std::vector<Vec2> points;
  bool operator==(const EdgePoints&) const = default;
};

// One piece of a collider's geometry in its object's local space (before that object's scale).
struct ShapeSpec {
  enum Kind { Circle, Polygon, Edge } kind = Polygon;
  std::vector<Vec2> points;  // polygon outline or edge polyline
  Vec2 center;               // circle
  float radius = 0;          // circle
};

// "" or what is wrong. Used by the codecs (authored points) and at run time (body-space
// points after scaling), so one rule guards both doors.
std::string CheckPolygon(const std::vector<Vec2>& points);
std::string CheckEdgeChain(const std::vector<Vec2>& points);
std::string CheckFinite(float v, const char* what);
std::string CheckFinite(Vec2 v, const char* what);
bool IsFinite(float v);
bool IsFinite(Vec2 v);

namespace codec {
std::string CompilePointList(nlohmann::json& v, std::vector<Vec2>* out);
void DecodePointList(const nlohmann::json& v, std::vector<Vec2>& out);
}  // namespace codec

template <>
struct Codec<Size2> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "size [w, h]";
  static std::string Compile(nlohmann::json& v, const CompileContext&);
  static void Decode(const nlohmann::json& v, Size2& out, const DecodeContext&) {
    out = Size2(float(codec::ReadDouble(codec::At(v, 0))), float(codec::ReadDouble(codec::At(v, 1))));
  }
  static void Remap(Size2&, const HandleMap&) {}
};

template <>
struct Codec<PolygonPoints> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "convex polygon [[x, y], ...]";
  static std::string Compile(nlohmann::json& v, const CompileContext&);
  static void Decode(const nlohmann::json& v, PolygonPoints& out, const DecodeContext&) {
    codec::DecodePointList(v, out.points);
  }
  static void Remap(PolygonPoints&, const HandleMap&) {}
};

template <>
struct Codec<EdgePoints> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "edge points [[x, y], ...]";
  static std::string Compile(nlohmann::json& v, const CompileContext&);
  static void Decode(const nlohmann::json& v, EdgePoints& out, const DecodeContext&) {
    codec::DecodePointList(v, out.points);
  }
  static void Remap(EdgePoints&, const HandleMap&) {}
};

}  // namespace qe
