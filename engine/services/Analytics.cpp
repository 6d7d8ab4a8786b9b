/*
 * Turns each event into one JSON line, holds the lines in memory and writes them in batches to a
 * file with a size cap. Append builds the line and puts it in the pending text, the recent list
 * and, when asked, the collector's list; Flush alone empties the pending text to disk. The first
 * Flush into a folder repairs the file and learns its size, and that running size decides whether
 * later batches are appended or the file is rewritten shorter. The engine events at the end only
 * shape parameters and hand them to the same Append.
 */
#include "engine/services/Analytics.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "engine/time/WallClock.h"

namespace qe {

namespace {

constexpr size_t kRecentLines = 1000;

void AppendEscaped(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    // Plain char may be signed; without this cast the bytes of UTF-8 text would be negative and
    // fall into the control-character branch below.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void AppendNumber(std::string& out, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminator, so the end it returns bounds the copy. The longest int64_t
  // takes 20 characters.
  out.append(buf, r.ptr);
}

void AppendNumber(std::string& out, double v) {
  // NaN is the one value unequal to itself. Finite values beyond 1e300 also become null.
  if (!(v == v) || v > 1e300 || v < -1e300) {  // JSON has no NaN or infinity
    out += "null";
    return;
  }
  char buf[32];
  // Gives the shortest text that reads back as the same double, so 5.0 is written as 5 and looks
  // like an integer in the file.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendParams(std::string& out, const AnalyticsParams& params) {
  out += '{';
  for (size_t i = 0; i < params.size(); ++i) {
    if (i) out += ',';
    AppendEscaped(out, params[i].name);
    out += ':';
    std::visit(
        [&out](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>) AppendEscaped(out, v);
          else AppendNumber(out, v);
        },
        params[i].value);
  }
  out += '}';
}

bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Writes `text` to a temporary file beside `path` and renames it over `path`.
bool ReplaceFile(const std::string& path, const std::string& text) {
  // The temporary file sits in the same folder because a rename replaces in one step only within
  // one file system. One left by a failed attempt is truncated and used again.
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from `done`; an interrupted call
    // is simply repeated.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    done += size_t(n);
  }
  ::fsync(fd);
  ::close(fd);
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// The newest whole lines of `lines` whose total fits in `budget`.
std::string Newest(const std::vector<std::string_view>& lines, size_t budget) {
  size_t total = 0, first = lines.size();
  // Walks back from the newest line and stops at the first that does not fit, counting one byte
  // for each line end. Sizes 5, 3, 4 with budget 9: 4+1=5, then 5+3+1=9 fits, the oldest does not.
  // A newest line over the budget gives an empty result.
  while (first > 0 && total + lines[first - 1].size() + 1 <= budget) {
    total += lines[first - 1].size() + 1;
    --first;
  }
  std::string out;
  out.reserve(total);
  for (size_t i = first; i < lines.size(); ++i) {
    out.append(lines[i]);
    out += '\n';
  }
  return out;
}

// The views point into `text`, which must outlive them. `torn` is only ever set to true, so the
// caller clears it first; it may be null.
std::vector<std::string_view> SplitLines(std::string_view text, bool* torn) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      if (torn) *torn = true;  // no line end: cut off mid-write
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

}  // namespace

void AnalyticsLog::Append(std::string_view event, const AnalyticsParams& params) {
  std::string line;
  line.reserve(96 + event.size());
  line += "{\"seq\":";
  // Counts from 1 for each log object, not across runs. A number is used up even if its line is
  // later dropped.
  AppendNumber(line, ++seq_);
  line += ",\"t\":";
  AppendNumber(line, Clock::NowUnixMicros() / 1000);
  line += ",\"event\":";
  AppendEscaped(line, event);
  line += ",\"params\":";
  AppendParams(line, params);
  line += '}';
  // Tested before the new line is added, so the pending text can pass the cap by one line before
  // it is emptied.
  if (pending_.size() > maxBytes_) {  // nobody flushes (no services installed): keep memory bounded
    pending_.clear();
    pendingCount_ = 0;
  }
  pending_ += line;
  pending_ += '\n';
  ++pendingCount_;
  if (collect_) collector_.push_back(line);
  // Drops the oldest 500 at once when 1000 are held, so the costly shift happens once in 500
  // appends. This list is therefore a window, not the whole run.
  if (recent_.size() >= kRecentLines) recent_.erase(recent_.begin(), recent_.begin() + kRecentLines / 2);
  // Must come last: the line is moved away here, after the pending text and the collector took
  // their copies.
  recent_.push_back(std::move(line));
}

std::vector<std::string> AnalyticsLog::TakeForCollector() { return std::exchange(collector_, {}); }

size_t AnalyticsLog::Repair(const std::string& path, size_t maxBytes) {
  std::string text;
  if (!ReadAll(path, text)) return 0;
  bool torn = false;
  std::vector<std::string_view> lines = SplitLines(text, &torn);
  std::vector<std::string_view> good;
  good.reserve(lines.size());
  size_t dropped = torn ? 1 : 0;
  for (std::string_view l : lines) {
    // Each line is parsed, not just the last, so damage in the middle of the file is dropped too.
    auto v = JsonValue::Parse(l);
    if (v && v->IsObject()) good.push_back(l);
    else ++dropped;
  }
  size_t total = 0;
  for (std::string_view l : good) total += l.size() + 1;
  // With nothing dropped, `total` is the exact file size, and a file within the cap is left
  // untouched.
  if (dropped == 0 && total <= maxBytes) return total;
  if (dropped) Log::Warn(path + ": " + std::to_string(dropped) + " broken line(s) dropped");
  const std::string kept = Newest(good, maxBytes);
  if (!ReplaceFile(path, kept)) {
    Log::Error(path + ": cannot be rewritten: " + std::strerror(errno));
    return total;
  }
  return kept.size();
}

// Merges the file's lines with the pending ones and rewrites the file with the newest. With a cap
// of 1000 bytes the result holds at most 750. A file that cannot be read counts as empty.
bool AnalyticsLog::Compact(const std::string& path, size_t incoming) {
  std::string text;
  ReadAll(path, text);
  bool torn = false;
  std::vector<std::string_view> lines = SplitLines(text, &torn);
  // These views point into pending_, so it must stay unchanged until the kept text is built; Flush
  // clears it only afterwards.
  std::vector<std::string_view> fresh = SplitLines(pending_, nullptr);
  lines.insert(lines.end(), fresh.begin(), fresh.end());
  (void)incoming;
  // Down to three quarters of the cap, so the next lines append for a while before the next cut.
  const std::string kept = Newest(lines, maxBytes_ - maxBytes_ / 4);
  if (!ReplaceFile(path, kept)) return false;
  fileBytes_ = kept.size();
  return true;
}

bool AnalyticsLog::Flush(const std::string& folder) {
  if (pending_.empty()) return true;
  // Without a folder the pending lines are discarded; the recent and collector lists still hold
  // their copies.
  if (folder.empty()) {
    pending_.clear();
    pendingCount_ = 0;
    return true;
  }
  const std::string path = folder + "/" + fileName_;
  // Runs once per folder. It must precede the size test below, which relies on fileBytes_ being
  // that of this folder's file.
  if (openedIn_ != folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    fileBytes_ = Repair(path, maxBytes_);
    openedIn_ = folder;
  }
  bool ok = true;
  // With a cap of 1000 and 900 bytes in the file, 100 pending bytes are still appended, while 101
  // cause a rewrite.
  if (fileBytes_ + pending_.size() > maxBytes_) {
    ok = Compact(path, pending_.size());
  } else {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) {
      ok = false;
    } else {
      size_t done = 0;
      while (done < pending_.size()) {
        const ssize_t n = ::write(fd, pending_.data() + done, pending_.size() - done);
        if (n < 0) {
          if (errno == EINTR) continue;
          ok = false;
          break;
        }
        done += size_t(n);
      }
      ::close(fd);
      // Adds what was really written, even after a fault, so the running size follows the file.
      fileBytes_ += done;
    }
  }
  if (!ok) Log::Error(path + ": cannot be written: " + std::strerror(errno) + "; lines dropped");
  // Cleared after a failure as well: the batch is not tried again, so lines already written are
  // not repeated.
  pending_.clear();
  pendingCount_ = 0;
  return ok;
}

// ---- Engine events ------------------------------------------------------------------------------

void FileEngineAnalytics::ItemAcquired(Currency currency, std::string_view context, double amount,
                                       std::string_view itemId) {
  log_.Append("item_acquired", {{"currency", currency == Currency::Soft ? "soft" : "premium"},
                                {"context", std::string(context)},
                                {"amount", amount},
                                {"item_id", std::string(itemId)}});
}

void FileEngineAnalytics::AdComplete(std::string_view network, std::string_view placement,
                                     const AnalyticsParams& data) {
  // The fixed parameters come first and the caller's follow. Names are not merged, so a caller's
  // "network" would appear twice in the object.
  AnalyticsParams p{{"ad_type", "rewarded"}, {"network", std::string(network)}, {"placement", std::string(placement)}};
  p.insert(p.end(), data.begin(), data.end());
  log_.Append("ad_complete", p);
}

void FileEngineAnalytics::ScreenVisit(std::string_view screen, const AnalyticsParams& data) {
  AnalyticsParams p{{"screen", std::string(screen)}};
  p.insert(p.end(), data.begin(), data.end());
  log_.Append("screen_visit", p);
}

void FileEngineAnalytics::CustomEvent(std::string_view name, const AnalyticsParams& data) {
  // The event itself is always "custom_event"; the caller's name travels as a parameter.
  AnalyticsParams p{{"name", std::string(name)}};
  p.insert(p.end(), data.begin(), data.end());
  log_.Append("custom_event", p);
}

}  // namespace qe
