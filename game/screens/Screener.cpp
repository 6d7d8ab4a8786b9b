/*
 * Writes the view of the camera on its own object to a PNG, on F9 or when Capture is called by
 * name. Capture checks engine, camera and data folder before it builds a path, and each failure
 * logs one line and returns false. The file name passes through SafeFileName, so `name` can be
 * free text.
 */
#include "game/screens/Screener.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"

void Screener::LateUpdate() {
  if (qe::Input::GetKeyDown(qe::Key::F9)) Capture();
  qe::Time::SetTimeScale(pause ? 0.0f : 1.0f);
}

std::string Screener::SafeFileName(std::string_view raw) {
  std::string out;
  // Read as unsigned, so UTF-8 bytes above 0x7f are not taken for negative values below 0x20 and
  // replaced.
  for (unsigned char c : raw) {
    const bool bad = c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                     c == '"' || c == '<' || c == '>' || c == '|';
    out += bad ? '_' : char(c);
  }
  // No leading dots: "..", ".hidden" and "../x" all stay plain names in the folder.
  const size_t first = out.find_first_not_of('.');
  // "../a:b." has become ".._a_b." by now; dropping the leading dots and then the trailing one
  // leaves "_a_b".
  out = first == std::string::npos ? std::string() : out.substr(first);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.size() > 120) out.resize(120);
  if (out.find_first_not_of('_') == std::string::npos) return "image";
  return out;
}

std::string Screener::CapturePath() const {
  return qe::Platform::DataFolder() + "/Textures/Rendered/" + SafeFileName(name) + ".png";
}

bool Screener::Capture() {
  qe::Engine* engine = qe::Engine::Current();
  qe::Camera* camera = GetComponent<qe::Camera>();
  if (!engine || !camera) {
    qe::Log::Error("Screener: " + gameObject()->name + ": no camera to capture");
    return false;
  }
  // An empty folder would turn the path into "/Textures/...", at the root of the file system.
  if (qe::Platform::DataFolder().empty()) {
    qe::Log::Error("Screener: no data folder; the picture is not written");
    return false;
  }
  const std::string path = CapturePath();
  if (!qe::WriteCameraCapture(*engine, *camera, path)) {
    qe::Log::Error("Screener: " + path + ": could not be written");
    return false;
  }
  return true;
}

void Screener::Describe(qe::Reflect<Screener> r) {
  QE_FIELD(r, pause);
  QE_FIELD(r, targetTexture);
  QE_FIELD(r, name);
  QE_METHOD(r, Capture);
}
