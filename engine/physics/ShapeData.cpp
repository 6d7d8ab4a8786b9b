/*
 * Tests collider geometry and answers with an empty string or a message about the first fault
 * found. The Compile methods check the JSON form of a value and, for point lists, go on to the
 * same geometry rules that run-time code applies to plain points. DecodePointList later reads the
 * accepted JSON without testing it again. The order of tests in CheckPolygon matters, since its
 * later arithmetic relies on the earlier ones.
 */
#include <nlohmann/json.hpp>

#include "engine/physics/ShapeData.h"

#include <cmath>
#include <cstdio>

namespace qe {

using namespace physics_limits;

namespace {

std::string PointText(Vec2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "[%g, %g]", double(p.x), double(p.y));
  return buf;
}

std::string CheckPoint(Vec2 p, size_t i) {
  // Has to come first: a NaN makes both comparisons below false and would pass as in range.
  if (!IsFinite(p)) return "point " + std::to_string(i) + " is not a finite number";
  if (std::fabs(p.x) > kMaxCoordinate || std::fabs(p.y) > kMaxCoordinate)
    return "point " + std::to_string(i) + " " + PointText(p) + " is farther than " +
           std::to_string(int(kMaxCoordinate)) + " units";
  return "";
}

double Dist(Vec2 a, Vec2 b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

bool IsFinite(float v) { return std::isfinite(v); }
bool IsFinite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

std::string CheckFinite(float v, const char* what) {
  return IsFinite(v) ? "" : std::string(what) + " is not a finite number";
}
std::string CheckFinite(Vec2 v, const char* what) {
  return IsFinite(v) ? "" : std::string(what) + " is not a finite vector";
}

std::string CheckPolygon(const std::vector<Vec2>& pts) {
  const size_t n = pts.size();
  if (n < 3) return "a polygon needs at least 3 points, has " + std::to_string(n);
  if (n > size_t(kMaxPolygonPoints))
    return "a polygon has at most " + std::to_string(kMaxPolygonPoints) + " points, has " + std::to_string(n);
  for (size_t i = 0; i < n; ++i)
    if (std::string e = CheckPoint(pts[i], i); !e.empty()) return e;
  // Compares all pairs, not just neighbours, which is at most 28 for 8 points. It also guarantees
  // that no edge has zero length, which the division by len further down needs.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (Dist(pts[i], pts[j]) < kMinPointDistance)
        return "points " + std::to_string(i) + " and " + std::to_string(j) + " " + PointText(pts[i]) +
               " are closer than " + std::to_string(kMinPointDistance);
  // Shoelace sum: twice the signed area, positive for counter-clockwise points. A unit square
  // centred on the origin adds 0.5 per edge, so the sum is 2 and the area 1.
  double area2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % n];
    area2 += double(a.x) * b.y - double(b.x) * a.y;
  }
  if (std::fabs(area2) * 0.5 < kMinArea) return "the polygon has no area";
  const double sign = area2 > 0 ? 1 : -1;
  // Strictly convex: every vertex lies clearly inside every edge it is not part of. This
  // also rejects self-crossing outlines, whose turns all have one sign.
  const double tolerance = kMinPointDistance * 0.1;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % n];
    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
    const double len = std::sqrt(ex * ex + ey * ey);
    for (size_t j = 0; j < n; ++j) {
      // The edge's own ends lie on its line at distance 0 and would fail the test.
      if (j == i || j == (i + 1) % n) continue;
      const double px = double(pts[j].x) - a.x, py = double(pts[j].y) - a.y;
      // Distance of point j from the edge's line; sign makes the inside positive for either
      // winding. In the unit square, corner (0.5, 0.5) is 1 away from the bottom edge. A point in
      // line with an edge gives 0, below the tolerance of 0.001.
      const double dist = sign * (ex * py - ey * px) / len;
      if (dist < tolerance)
        return "the polygon is not convex at point " + std::to_string(j) + " " + PointText(pts[j]) +
               " (points in a line or a dent)";
    }
  }
  return "";
}

std::string CheckEdgeChain(const std::vector<Vec2>& pts) {
  const size_t n = pts.size();
  if (n < 2) return "an edge needs at least 2 points, has " + std::to_string(n);
  if (n > 1000) return "an edge has at most 1000 points, has " + std::to_string(n);
  for (size_t i = 0; i < n; ++i)
    if (std::string e = CheckPoint(pts[i], i); !e.empty()) return e;
  // Only neighbours are compared, so a chain may cross itself or end where it began.
  for (size_t i = 0; i + 1 < n; ++i)
    if (Dist(pts[i], pts[i + 1]) < kMinPointDistance)
      return "points " + std::to_string(i) + " and " + std::to_string(i + 1) + " " + PointText(pts[i]) +
             " are closer than " + std::to_string(kMinPointDistance);
  return "";
}

std::string codec::CompilePointList(nlohmann::json& v, std::vector<Vec2>* out) {
  if (!v.is_array()) return Expected("a list of [x, y]", v);
  out->clear();
  for (size_t i = 0; i < v.size(); ++i) {
    const nlohmann::json& p = v[i];
    if (!p.is_array() || p.size() != 2) return "[" + std::to_string(i) + "]: " + Expected("[x, y]", p);
    // The range is tested before the values are narrowed to float. On an error, out keeps the
    // pairs read before the bad one.
    for (const auto& e : p)
      if (std::string err = CheckNumber(e, -double(kMaxCoordinate), double(kMaxCoordinate), false); !err.empty())
        return "[" + std::to_string(i) + "]: " + err;
    out->push_back({float(p[0].get<double>()), float(p[1].get<double>())});
  }
  return "";
}

// Expects a list that CompilePointList accepted; here an entry that is not a number makes get
// throw.
void codec::DecodePointList(const nlohmann::json& v, std::vector<Vec2>& out) {
  out.clear();
  out.reserve(v.size());
  for (const auto& p : v) out.push_back({float(p[0].get<double>()), float(p[1].get<double>())});
}

std::string Codec<Size2>::Compile(nlohmann::json& v, const CompileContext&) {
  if (!v.is_array() || v.size() != 2) return codec::Expected("[width, height]", v);
  // The lower bound of kMinSize rules out zero and negative sides.
  for (auto& e : v)
    if (std::string err = codec::CheckNumber(e, kMinSize, kMaxCoordinate, false); !err.empty()) return err;
  return "";
}

std::string Codec<PolygonPoints>::Compile(nlohmann::json& v, const CompileContext&) {
  std::vector<Vec2> pts;
  if (std::string err = codec::CompilePointList(v, &pts); !err.empty()) return err;
  return CheckPolygon(pts);
}

std::string Codec<EdgePoints>::Compile(nlohmann::json& v, const CompileContext&) {
  std::vector<Vec2> pts;
  if (std::string err = codec::CompilePointList(v, &pts); !err.empty()) return err;
  return CheckEdgeChain(pts);
}

}  // namespace qe
