/*
 * Splits a bound event's text at its first space into a method name and one optional argument,
 * then sends it to the game manager.
 */
#include "game/ads/GameManagerCall.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/GameManager.h"

void GameManagerCall::Call(std::string what) {
  std::string method = what;
  qe::Arg arg;
  if (const size_t space = what.find(' '); space != std::string::npos) {
    method = what.substr(0, space);
    const std::string rest = what.substr(space + 1);
    int v = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    // A number must fill the whole remainder: "12" is passed as an integer, while "12x" or a value
    // too large for int goes as a string.
    arg = ec == std::errc() && end == rest.data() + rest.size() ? qe::Arg::Int(v) : qe::Arg::String(rest);
  }
  GameManager* gm = GameManager::instance.get();
  if (!gm || !gm->gameObject()->SendMessage(method, arg, false))
    qe::Log::Warn("GameManagerCall: GameManager has no " + method + " yet; \"" + what + "\" skipped");
}

void GameManagerCall::Describe(qe::Reflect<GameManagerCall> r) { QE_METHOD(r, Call); }
