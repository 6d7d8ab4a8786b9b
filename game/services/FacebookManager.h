#pragma once
// The social network's reporter: sends nothing anywhere; with isVerbose on it writes one
// line per reported level event.
#include <string>

#include "engine/core/Component.h"

class FacebookManager : public qe::Component {
 public:
  static qe::Ref<FacebookManager> instance;
  bool isVerbose = false;

  void Awake() override;
  void LogAchievedLevelEvent(std::string level, float stars, std::string typeEvent);

  static void Describe(qe::Reflect<FacebookManager> r);

 private:
  bool registered_ = false;
};
