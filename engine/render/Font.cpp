#include "engine/render/Font.h"

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace qe {

TextImage::~TextImage() {
  if (surface) SDL_FreeSurface(surface);
}

namespace {

struct Face {
  std::string path;
  int index = 0;
  FcCharSet* chars = nullptr;  // owned reference
};

// The fonts that draw one family and style: the match first, then fontconfig's ranking.
struct Chain {
  std::vector<int> faces;                 // indices into State::faces
  std::map<char32_t, int> pick;           // code point -> position in `faces`, -1: none has it
};

// Text inside SVG pictures is laid out by librsvg through pango, whose font map (one per thread
// that drew such text) holds fontconfig's caches: finalising fontconfig under it aborts the
// process on exit. The worker threads' maps go with their threads; the main thread's is let go
// here. Only when librsvg (which brings pango) was opened.
void ReleaseSvgTextFonts() {
  void* pango = dlopen("libpangocairo-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!pango) return;
  using SetDefault = void (*)(void*);
  if (auto set = reinterpret_cast<SetDefault>(dlsym(pango, "pango_cairo_font_map_set_default"))) set(nullptr);
  dlclose(pango);
}

struct State {
  bool ready = false;
  bool fallback = true;
  int generation = 0;
  std::string lang;
  std::vector<Face> faces;
  std::map<std::pair<std::string, int>, int> faceIndex;
  std::map<std::string, Chain> chains;          // key: family|style|lang
  // One open font per face, set to the size last asked of it: opening a face again for every
  // size read and parsed its file again (several milliseconds for the CJK collections).
  struct Open {
    TTF_Font* font = nullptr;
    int px = 0;
  };
  std::map<int, Open> open;  // face -> its font
  ~State() {
    for (auto& [k, f] : open)
      if (f.font) TTF_CloseFont(f.font);
    for (Face& f : faces)
      if (f.chars) FcCharSetDestroy(f.chars);
    if (ready) {
      ReleaseSvgTextFonts();
      FcFini();
    }
  }
};

State& S() {
  static State s;
  return s;
}

bool Ready() {
  State& st = S();
  if (st.ready) return true;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    Log::Error(std::string("fonts: ") + TTF_GetError());
    return false;
  }
  if (!FcInit()) {
    Log::Error("fonts: fontconfig did not start");
    return false;
  }
  st.ready = true;
  return true;
}

std::string CleanFamily(std::string_view family) {
  std::string f(family);
  for (const char* ext : {".ttf", ".otf", ".ttc", ".TTF", ".OTF"}) {
    const size_t n = std::char_traits<char>::length(ext);
    if (f.size() > n && f.compare(f.size() - n, n, ext) == 0) f.resize(f.size() - n);
  }
  return f.empty() ? "sans-serif" : f;
}

FcPattern* PatternFor(std::string_view family, FontStyle style, const std::string& lang) {
  FcPattern* p = FcPatternCreate();
  const std::string fam = CleanFamily(family);
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
  if (style == FontStyle::Bold || style == FontStyle::BoldItalic) FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_BOLD);
  if (style == FontStyle::Italic || style == FontStyle::BoldItalic) FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ITALIC);
  if (!lang.empty()) FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  return p;
}

int AddFace(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return -1;
  int index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  State& st = S();
  const auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
  if (auto it = st.faceIndex.find(key); it != st.faceIndex.end()) return it->second;
  Face f;
  f.path = key.first;
  f.index = index;
  FcCharSet* cs = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) == FcResultMatch && cs) f.chars = FcCharSetCopy(cs);
  st.faces.push_back(f);
  st.faceIndex.emplace(key, int(st.faces.size()) - 1);
  return int(st.faces.size()) - 1;
}

Chain& ChainFor(std::string_view family, FontStyle style) {
  State& st = S();
  const std::string key = CleanFamily(family) + "|" + std::to_string(int(style)) + "|" + st.lang;
  if (auto it = st.chains.find(key); it != st.chains.end()) return it->second;
  Chain chain;
  FcPattern* p = PatternFor(family, style, st.lang);
  FcResult res;
  if (FcPattern* m = FcFontMatch(nullptr, p, &res)) {
    const int f = AddFace(m);
    if (f >= 0) chain.faces.push_back(f);
    FcPatternDestroy(m);
  }
  if (FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &res)) {
    // Only the file, index and characters of each are read, as the sort gives them: preparing
    // each for rendering (a few hundred fonts) was half the cost of a chain.
    for (int i = 0; i < set->nfont; ++i) {
      const int f = AddFace(set->fonts[i]);
      if (f >= 0 && std::find(chain.faces.begin(), chain.faces.end(), f) == chain.faces.end()) chain.faces.push_back(f);
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(p);
  if (chain.faces.empty()) Log::Error("fonts: no font for family \"" + std::string(family) + "\"");
  return st.chains.emplace(key, std::move(chain)).first->second;
}

// Which font of the chain draws `c`: the first that has it; -1 when none does.
int Pick(Chain& chain, char32_t c) {
  if (chain.faces.empty()) return -1;
  if (auto it = chain.pick.find(c); it != chain.pick.end()) return it->second;
  State& st = S();
  int found = -1;
  const size_t n = st.fallback ? chain.faces.size() : 1;
  for (size_t i = 0; i < n; ++i) {
    const Face& f = st.faces[size_t(chain.faces[i])];
    if (f.chars && FcCharSetHasChar(f.chars, c)) {
      found = int(i);
      break;
    }
  }
  chain.pick.emplace(c, found);
  return found;
}

TTF_Font* FontAt(int face, int px) {
  State& st = S();
  if (auto it = st.open.find(face); it != st.open.end()) {
    State::Open& o = it->second;
    if (o.font && o.px != px) {
      if (TTF_SetFontSize(o.font, px) == 0) o.px = px;
      else Log::Error("fonts: " + st.faces[size_t(face)].path + ": " + TTF_GetError());
    }
    return o.font;
  }
  const Face& f = st.faces[size_t(face)];
  TTF_Font* font = TTF_OpenFontIndex(f.path.c_str(), px, f.index);
  if (!font) Log::Error("fonts: " + f.path + ": " + TTF_GetError());
  // Light hinting snaps heights to the pixel grid only. Full hinting runs each font's own
  // instructions for every glyph: half the cost of laying a text out, for no difference one
  // can see at the game's text sizes.
  if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  st.open.emplace(face, State::Open{font, px});
  return font;
}

// ---- UTF-8 ----

std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    bool bad = false;
    for (int k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((d >> 6) != 2) bad = true;
      cp = (cp << 6) | (d & 0x3F);
    }
    out.push_back(bad ? 0xFFFD : cp);
    i += bad ? 1 : size_t(n);
  }
  return out;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Scripts written without spaces: a line may break before or after any of their characters.
bool BreaksAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// ---- Layout ----

struct Run {
  int face = -1;  // chain position
  std::string utf8;
  int width = 0;
};

struct Line {
  std::vector<Run> runs;
  int width = 0;
  int ascent = 0, descent = 0;
};

struct Layout {
  std::vector<Line> lines;
  int width = 0, height = 0;
  int missing = 0;
  std::vector<int> lineTop;
};

struct Piece {  // a word, a space or one CJK character, split into runs by font
  std::vector<Run> runs;
  int width = 0;
  bool space = false;
};

int RunWidth(Chain& chain, const Run& r, int px) {
  TTF_Font* f = FontAt(chain.faces[size_t(r.face)], px);
  int w = 0, h = 0;
  if (f && TTF_SizeUTF8(f, r.utf8.c_str(), &w, &h) != 0) w = 0;
  return w;
}

Layout DoLayout(const TextRequest& req) {
  Layout lay;
  if (!Ready()) return lay;
  Chain& chain = ChainFor(req.family, req.style);
  if (chain.faces.empty()) return lay;
  const int px = std::max(1, req.pixelSize);
  TTF_Font* primary = FontAt(chain.faces[0], px);
  if (!primary) return lay;
  const std::vector<char32_t> cps = Decode(req.text);

  std::vector<Line> lines;
  Line cur;
  std::vector<Piece> pending;  // trailing spaces wait until a word follows them
  auto flushLine = [&] {
    lines.push_back(std::move(cur));
    cur = Line{};
  };
  auto addPiece = [&](Piece&& p) {
    if (p.space) {
      if (!cur.runs.empty()) pending.push_back(std::move(p));
      return;
    }
    int spaces = 0;
    for (auto& s : pending) spaces += s.width;
    if (req.wrapWidth > 0 && !cur.runs.empty() && cur.width + spaces + p.width > req.wrapWidth) {
      pending.clear();
      flushLine();
      spaces = 0;
    }
    for (auto& s : pending)
      for (auto& r : s.runs) cur.runs.push_back(std::move(r));
    pending.clear();
    cur.width += spaces + p.width;
    for (auto& r : p.runs) cur.runs.push_back(std::move(r));
  };

  Piece piece;
  auto endPiece = [&] {
    if (piece.runs.empty()) return;
    for (auto& r : piece.runs) {
      r.width = RunWidth(chain, r, px);
      piece.width += r.width;
    }
    addPiece(std::move(piece));
    piece = Piece{};
  };
  auto append = [&](char32_t c) {
    int f = Pick(chain, c);
    if (f < 0) {
      if (c != ' ' && c != '\t') ++lay.missing;
      f = 0;
    }
    if (piece.runs.empty() || piece.runs.back().face != f) piece.runs.push_back(Run{f, {}, 0});
    Encode(c, piece.runs.back().utf8);
  };

  for (char32_t c : cps) {
    if (c == '\r') continue;
    if (c == '\n') {
      endPiece();
      pending.clear();
      flushLine();
      continue;
    }
    if (c == ' ' || c == '\t') {
      endPiece();
      piece.space = true;
      append(' ');
      endPiece();
      continue;
    }
    if (BreaksAnywhere(c)) {
      endPiece();
      append(c);
      endPiece();
      continue;
    }
    append(c);
  }
  endPiece();
  lines.push_back(std::move(cur));
  // Neighbouring runs of one font become one, so a line is drawn with a call per font rather
  // than per word. A joined run is measured again: with fractional advances the words' widths
  // need not add up to the run's, and the picture is as wide as the runs drawn.
  for (Line& l : lines) {
    std::vector<Run> merged;
    std::vector<bool> joined;
    for (Run& r : l.runs) {
      if (!merged.empty() && merged.back().face == r.face) {
        merged.back().utf8 += r.utf8;
        joined.back() = true;
      } else {
        merged.push_back(std::move(r));
        joined.push_back(false);
      }
    }
    l.width = 0;
    for (size_t i = 0; i < merged.size(); ++i) {
      if (joined[i]) merged[i].width = RunWidth(chain, merged[i], px);
      l.width += merged[i].width;
    }
    l.runs = std::move(merged);
  }

  const int baseAscent = TTF_FontAscent(primary), baseDescent = -TTF_FontDescent(primary);
  const int baseSkip = TTF_FontLineSkip(primary);
  int y = 0;
  for (auto& l : lines) {
    l.ascent = baseAscent;
    l.descent = baseDescent;
    for (auto& r : l.runs) {
      if (TTF_Font* f = FontAt(chain.faces[size_t(r.face)], px)) {
        l.ascent = std::max(l.ascent, TTF_FontAscent(f));
        l.descent = std::max(l.descent, -TTF_FontDescent(f));
      }
    }
    lay.lineTop.push_back(y);
    const int advance = std::max(baseSkip, l.ascent + l.descent);
    y += int(float(advance) * req.lineSpacing + 0.5f);
    lay.width = std::max(lay.width, l.width);
  }
  // The last line ends at its descent, not at the next line's start.
  if (!lines.empty()) {
    const Line& last = lines.back();
    lay.height = lay.lineTop.back() + last.ascent + last.descent;
  }
  lay.lines = std::move(lines);
  return lay;
}

std::thread& WarmUpThread() {
  struct Holder {
    std::thread t;
    ~Holder() {
      if (t.joinable()) t.join();
    }
  };
  static Holder h;
  return h.t;
}

void JoinWarmUp() {
  if (WarmUpThread().joinable()) WarmUpThread().join();
}

}  // namespace

namespace Fonts {

void WarmUpAsync() {
  JoinWarmUp();
  WarmUpThread() = std::thread([] {
    if (!Ready()) return;
    // The default family's first fonts open here too, while the window is being made.
    for (FontStyle style : {FontStyle::Normal, FontStyle::Bold})
      if (Chain& c = ChainFor("", style); !c.faces.empty()) FontAt(c.faces[0], 16);
  });
}

std::string Resolve(std::string_view family, FontStyle style, int* faceIndex) {
  JoinWarmUp();
  if (!Ready()) return {};
  Chain& c = ChainFor(family, style);
  if (c.faces.empty()) return {};
  const Face& f = S().faces[size_t(c.faces[0])];
  if (faceIndex) *faceIndex = f.index;
  return f.path;
}

TextSize Measure(const TextRequest& req) {
  JoinWarmUp();
  Layout l = DoLayout(req);
  return {l.width, l.height, int(l.lines.size()), l.missing};
}

std::unique_ptr<TextImage> Render(const TextRequest& req) {
  JoinWarmUp();
  auto img = std::make_unique<TextImage>();
  Layout lay = DoLayout(req);
  img->lines = int(lay.lines.size());
  img->missingGlyphs = lay.missing;
  img->width = lay.width;
  img->height = lay.height;
  if (lay.width <= 0 || lay.height <= 0) return img;
  Chain& chain = ChainFor(req.family, req.style);
  const int px = std::max(1, req.pixelSize);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, lay.width, lay.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!dst) return img;
  SDL_FillRect(dst, nullptr, 0x00FFFFFF);
  auto* out = static_cast<uint32_t*>(dst->pixels);
  const int pitch = dst->pitch / 4;
  const SDL_Color white{255, 255, 255, 255};
  for (size_t li = 0; li < lay.lines.size(); ++li) {
    const Line& line = lay.lines[li];
    const int col = AnchorColumn(req.alignment);
    int x = col == 0 ? 0 : col == 1 ? (lay.width - line.width) / 2 : lay.width - line.width;
    const int baseline = lay.lineTop[li] + line.ascent;
    for (const Run& r : line.runs) {
      TTF_Font* f = FontAt(chain.faces[size_t(r.face)], px);
      if (!f || r.utf8.empty()) {
        x += r.width;
        continue;
      }
      SDL_Surface* s = TTF_RenderUTF8_Blended(f, r.utf8.c_str(), white);
      if (s) {
        SDL_Surface* a = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (a) {
          SDL_LockSurface(a);
          const int top = baseline - TTF_FontAscent(f);
          const auto* in = static_cast<const uint32_t*>(a->pixels);
          const int ip = a->pitch / 4;
          for (int yy = 0; yy < a->h; ++yy) {
            const int ty = top + yy;
            if (ty < 0 || ty >= dst->h) continue;
            for (int xx = 0; xx < a->w; ++xx) {
              const int tx = x + xx;
              if (tx < 0 || tx >= dst->w) continue;
              // Runs touch at their edges: keep the stronger coverage, the colour is white.
              const uint32_t sa = in[yy * ip + xx] >> 24;
              uint32_t& d = out[ty * pitch + tx];
              if (sa > (d >> 24)) d = (sa << 24) | 0x00FFFFFF;
            }
          }
          SDL_UnlockSurface(a);
          if (a != s) SDL_FreeSurface(a);
        }
        SDL_FreeSurface(s);
      }
      x += r.width;
    }
  }
  img->surface = dst;
  return img;
}

int BestFit(TextRequest req, int minSize, int maxSize, int boxW, int boxH) {
  JoinWarmUp();
  minSize = std::max(1, minSize);
  maxSize = std::max(minSize, maxSize);
  auto fits = [&](int size) {
    req.pixelSize = size;
    TextSize s = Measure(req);
    return s.height <= boxH && s.width <= boxW;
  };
  if (fits(maxSize)) return maxSize;
  int lo = minSize, hi = maxSize;  // lo may or may not fit; hi does not
  if (!fits(lo)) return minSize;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

void SetLanguageHint(std::string lang) {
  JoinWarmUp();
  for (char& c : lang) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : lang)
    if (c == '_') c = '-';
  if (S().lang != lang) ++S().generation;
  S().lang = std::move(lang);
}

int Generation() {
  JoinWarmUp();
  return S().generation;
}

void SetFallback(bool enabled) {
  JoinWarmUp();
  State& st = S();
  if (st.fallback == enabled) return;
  st.fallback = enabled;
  ++st.generation;
  for (auto& [k, c] : st.chains) c.pick.clear();
}

void Shutdown() {
  JoinWarmUp();
  State& st = S();
  for (auto& [k, f] : st.open)
    if (f.font) TTF_CloseFont(f.font);
  st.open.clear();
}

}  // namespace Fonts

}  // namespace qe
