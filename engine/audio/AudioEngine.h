#pragma once
// The engine's sound: clips by name from the clip folder, voices as expiring handles, one
// music stream, and the mixer with its exposed levels in decibels.
//
//   AudioEngine audio(SdlMixerBackend::OpenOrSilent(), assets + "/audio");
//   VoiceHandle snore = audio.Play("sound_snoring", {.group = MixerGroup::FX1, .loop = true, .tag = "snoring"});
//   audio.PlayMusic("musicForest", /*loop=*/true, 1.0f);
//   audio.SetFloat("VolumeMusic", -10.0f);
//   audio.Update(dtNanosReal);  // once per frame, in the audio phase
//
// A voice's effective gain is its volume times the gains of its group and every group above
// it. Audio runs on real time: it goes on while the time scale is 0, unless paused.
// Main thread only. Failures are logged and skipped: a missing clip is reported once per name
// and plays nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioTypes.h"

namespace qe {

class AudioEngine {
 public:
  // clipFolder holds NAME.wav or NAME.ogg (wav is taken when both exist).
  AudioEngine(std::unique_ptr<AudioBackend> backend, std::string clipFolder);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  AudioBackend& Backend() { return *backend_; }
  const std::string& ClipFolder() const { return folder_; }

  // ---- Clips. Loaded on first use; Preload moves the decoding cost out of play.
  bool ClipExists(std::string_view name);        // a file is there; decodes nothing, logs nothing
  bool HasClip(std::string_view name);           // loads it as an effect; false (logged once) when missing
  bool Preload(std::string_view name) { return HasClip(name); }
  int64_t ClipLengthNanos(std::string_view name);  // 0 when missing
  std::vector<std::string> ListClips() const;      // names in the folder, sorted

  // ---- Voices. A null handle comes back when the clip is missing or every channel holds a
  // looping voice; when all channels are busy the oldest one-shot voice is cut for the new one.
  VoiceHandle Play(std::string_view clip, const PlayParams& params = {});
  VoiceHandle Play(std::string_view clip, MixerGroup group, float volume = 1.0f, bool loop = false) {
    return Play(clip, PlayParams{group, volume, loop, {}});
  }
  // Calls with a null or expired handle do nothing.
  void Stop(VoiceHandle voice);
  void Pause(VoiceHandle voice);   // holds the voice where it is
  void Resume(VoiceHandle voice);  // continues from there
  void SetVolume(VoiceHandle voice, float volume);  // 0..1

  // Sounding: started, not ended, not stopped, not paused by Pause(voice). The device-wide
  // hold (PauseAll) does not change it, so owners do not take held voices for ended ones.
  bool IsPlaying(VoiceHandle voice) const;
  bool IsPaused(VoiceHandle voice) const;  // alive and held by Pause(voice)
  bool IsAlive(VoiceHandle voice) const;   // playing or paused
  float Volume(VoiceHandle voice) const;   // 0 for an expired handle
  float EffectiveGain(VoiceHandle voice) const;
  std::string_view ClipName(VoiceHandle voice) const;
  std::string_view Tag(VoiceHandle voice) const;
  int ActiveVoiceCount() const;

  void StopGroup(MixerGroup group);  // every voice in the group or below it (not the music)
  void StopTag(std::string_view tag);
  void StopAll();                    // every voice (not the music)

  // Device-wide hold for the app going to the background: everything, music included, stops
  // advancing and continues where it was. Independent of per-voice pauses.
  void PauseAll();
  void ResumeAll();
  bool IsAllPaused() const { return held_; }

  // ---- Music: one streamed track in the Music group. PlayMusic first stops the current
  // track; with a missing name nothing plays and it returns false.
  bool PlayMusic(std::string_view name, bool loop = true, float volume = 1.0f);
  void StopMusic();
  void PauseMusic();
  void ResumeMusic();
  void SetMusicVolume(float volume);
  bool IsMusicPlaying() const { return music_.active && !music_.paused; }
  bool IsMusicPaused() const { return music_.active && music_.paused; }
  std::string_view MusicName() const;  // empty when no track is alive
  float MusicGain() const;             // effective

  // ---- Mixer. Exposed parameters "MasterVolume", "VolumeMusic", "VolumeSFX" in dB;
  // -80 dB and below is silence. Unknown names return false (logged once).
  bool SetFloat(std::string_view parameter, float dB);
  bool GetFloat(std::string_view parameter, float& dB) const;
  bool SetGroupLevelDb(MixerGroup group, float dB);  // any group, exposed or not
  const AudioMixer& Mixer() const { return mixer_; }

  // Once per frame: the backend moves on by the frame's real time, then ended voices are
  // collected (their handles read not playing from here on).
  void Update(int64_t dtNanosReal);

 private:
  struct Clip {
    std::string name;
    std::string path;          // empty when no file exists
    ClipId effect = kNoClip;   // decoded for channels
    ClipId music = kNoClip;    // streamed
    bool effectTried = false;
    bool musicTried = false;
    bool reported = false;     // its failure has been logged
  };
  struct Voice {
    uint32_t generation = 0;
    bool alive = false;
    bool paused = false;  // held by Pause(voice)
    bool loop = false;
    MixerGroup group = MixerGroup::FX1;
    float volume = 1.0f;
    float gain = 0.0f;    // last gain handed to the backend
    uint64_t order = 0;   // start order, to cut the oldest
    size_t clip = 0;      // index into clips_
    std::string tag;
  };
  struct Music {
    bool active = false;
    bool paused = false;
    float volume = 1.0f;
    float gain = 0.0f;
    size_t clip = 0;
  };

  Clip* FindOrAddClip(std::string_view name);
  Clip* EffectClip(std::string_view name);  // loaded, or nullptr (logged once)
  void Report(Clip& clip, std::string_view what);
  Voice* Live(VoiceHandle voice);
  const Voice* Live(VoiceHandle voice) const;
  int TakeChannel();
  void StopChannel(int channel);
  float GainOf(const Voice& voice) const;
  void RefreshGains();

  std::unique_ptr<AudioBackend> backend_;
  std::string folder_;
  AudioMixer mixer_;
  std::vector<Clip> clips_;                          // in first-asked order
  std::map<std::string, size_t, std::less<>> byName_;
  std::vector<Voice> voices_;                        // one per backend channel
  Music music_;
  uint64_t nextOrder_ = 1;
  bool held_ = false;
  bool reportedFull_ = false;
  std::vector<std::string> reportedParameters_;
};

// The engine the running game uses; the app binds its own at boot. Unbound, it is a silent
// engine with no clips, so game code never needs a null check.
namespace Audio {
AudioEngine& Get();
void Bind(AudioEngine* engine);  // nullptr restores the silent engine
}  // namespace Audio

}  // namespace qe
