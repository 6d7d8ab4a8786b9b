#pragma once
// Every sound of the game: one music channel, one ambient channel, one persistent voice and the
// short-lived effect voices of three lists. A persistent singleton; the static shortcuts are
// safe to call before it exists. Levels go through the engine mixer in decibels.
#include <string>
#include <vector>

#include "engine/audio/AudioTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/audio/SoundCell.h"

enum class SoundFXChannel : int32_t { First = 0, Second = 1, Third = 2, Super = 3 };

class SoundManager : public qe::Component {
 public:
  static qe::Ref<SoundManager> instance;

  // ---- Authored with the scene
  std::vector<std::string> sounds;  // the clip bank, by clip name
  qe::MixerGroup MasterVolumeMixerGroup = qe::MixerGroup::Master;
  qe::MixerGroup MusicAudioMixerGroup = qe::MixerGroup::Music;
  qe::MixerGroup SoundsAudioMixerGroup = qe::MixerGroup::SFX;
  qe::MixerGroup SoundFX1AudioMixerGroup = qe::MixerGroup::FX1;
  qe::MixerGroup SoundFX2AudioMixerGroup = qe::MixerGroup::FX2;
  qe::MixerGroup SoundFXUIAudioMixerGroup = qe::MixerGroup::FXUI;
  bool playMusicOnStart = false;
  int32_t deleayPlayMusicOnStart = 0;
  std::string startMusic = "music";
  qe::ObjRef musicClip;    // kept for the scene, used by nothing
  qe::ObjRef ambientClip;

  // ---- Run state
  bool musicMute = false;
  bool sfxMute = false;
  bool isAmbientPLay = false;
  qe::Ref<SoundCell> musicAudioOut;
  qe::Ref<SoundCell> ambientAudioOut;
  qe::Ref<SoundCell> dontDestroyAudioOut;
  std::vector<qe::Ref<SoundCell>> soundClips_ch1, soundClips_ch2, soundClips_ch3;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void MuteMusic();
  void UnMuteMusic();
  void MuteSFX();
  void UnMuteSFX();
  void Mute(bool b);
  void PlayMusic(std::string music, bool loop, float volume);
  void StopMusic();
  void PlayAmbient(std::string music, bool loop, float volume);
  void StopAmbient();
  void PlayFX(const std::string& clip, SoundFXChannel channel, bool loop, const std::string& ID, qe::Vec2 position,
              float volume);
  void StopFX(const std::string& ID);
  void StopAllFX();
  void Pause(bool value);
  // The bank's name for `name`, or null when the bank does not hold it.
  const std::string* GetClip(const std::string& name) const;
  void ClearSounds();

  // ---- Shortcuts for any object; they do nothing without a sound manager.
  static void PlaySfx(const std::string& name, float v = 1.0f, const std::string& ID = "sound", bool loop = false,
                      int channel = 1);
  static void PlaySfxAtPoint(const std::string& name, qe::Vec2 position, float volume = 1.0f);
  static void StopSfx(const std::string& ID);
  static void StopAllSfx();
  static void Click();

  static void Describe(qe::Reflect<SoundManager> r);

 private:
  SoundCell* MakeChannel(const char* name, qe::MixerGroup group);
  static void CheckList(std::vector<qe::Ref<SoundCell>>& list);
  static void CleanList(std::vector<qe::Ref<SoundCell>>& list);
  bool registered_ = false;  // this object is the instance (a duplicate removes itself)
};
