/*
 * Plays named clips on a fixed set of backend channels, plus one music stream, and keeps their
 * gains in step with the mixer. A name is resolved to a cached Clip, a channel is taken, and the
 * caller gets a handle made of channel index and generation, which Live checks on each later use.
 * The engine's own flags decide what is alive or paused; the backend is told of changes and polled
 * in Update for sounds that ended. The device-wide hold in held_ is kept apart from the per-voice
 * and music pauses, so each can change without losing the other.
 */
#include "engine/core/AssetPath.h"
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/audio/RecordingBackend.h"
#include "engine/core/Log.h"

namespace qe {
namespace {

float ClampVolume(float volume) { return volume > 0.0f ? std::min(volume, 1.0f) : 0.0f; }  // NaN -> 0

// Clip names are file stems below the folder; nothing may climb out of it.
bool SafeName(std::string_view name) {
  return CheckAssetName(name).empty();
}

// The error_code overload turns a file system failure into false instead of an exception.
bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

AudioEngine::AudioEngine(std::unique_ptr<AudioBackend> backend, std::string clipFolder)
    : backend_(std::move(backend)), folder_(std::move(clipFolder)) {
  // Without a backend a RecordingBackend with recording off stands in, so backend_ is never null
  // in the methods below.
  if (!backend_) {
    auto silent = std::make_unique<RecordingBackend>();
    silent->SetRecording(false);
    backend_ = std::move(silent);
  }
  // One voice per channel, and the vector is not resized again: a voice's index is its channel
  // number. A negative count becomes 0, and then Play finds no channel.
  voices_.resize(static_cast<size_t>(std::max(0, backend_->ChannelCount())));
}

AudioEngine::~AudioEngine() {
  StopAll();
  StopMusic();
}

// ---- Clips

AudioEngine::Clip* AudioEngine::FindOrAddClip(std::string_view name) {
  // Misses are cached too, with an empty path, so a file added to the folder later is not noticed
  // for a name already asked for. The returned pointer aims into clips_ and may dangle once
  // another new name is added.
  if (auto it = byName_.find(name); it != byName_.end()) return &clips_[it->second];
  Clip clip;
  clip.name = std::string(name);
  if (SafeName(name)) {
    for (const char* ext : {".wav", ".ogg"}) {
      const std::filesystem::path path = std::filesystem::path(folder_) / (clip.name + ext);
      if (IsFile(path)) {
        clip.path = path.string();
        break;
      }
    }
  }
  // Must come before the push_back: the size at this point is the index the new clip will get, and
  // clip.name is still intact before the move.
  byName_.emplace(clip.name, clips_.size());
  clips_.push_back(std::move(clip));
  return &clips_.back();
}

void AudioEngine::Report(Clip& clip, std::string_view what) {
  // Effect and music failures share this flag, so a name that was reported as one is not logged
  // again as the other.
  if (clip.reported) return;
  clip.reported = true;
  if (clip.path.empty())
    Log::Warn("audio: no clip \"" + clip.name + "\" (" + clip.name + ".wav or .ogg in " + folder_ + ")");
  else
    Log::Warn("audio: cannot read " + std::string(what) + " " + clip.path);
}

AudioEngine::Clip* AudioEngine::EffectClip(std::string_view name) {
  Clip* clip = FindOrAddClip(name);
  if (!clip->effectTried) {
    // Set before loading, so a file that fails to decode is not tried again on every call.
    clip->effectTried = true;
    if (!clip->path.empty()) clip->effect = backend_->LoadClip(clip->path);
  }
  if (clip->effect == kNoClip) {
    Report(*clip, "clip");
    return nullptr;
  }
  return clip;
}

bool AudioEngine::ClipExists(std::string_view name) { return !FindOrAddClip(name)->path.empty(); }

bool AudioEngine::HasClip(std::string_view name) { return EffectClip(name) != nullptr; }

int64_t AudioEngine::ClipLengthNanos(std::string_view name) {
  const Clip* clip = EffectClip(name);
  return clip ? backend_->ClipLengthNanos(clip->effect) : 0;
}

std::vector<std::string> AudioEngine::ListClips() const {
  std::vector<std::string> names;
  std::error_code ec;
  // An error ends the walk without throwing; a missing folder gives an empty list.
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& path = it->path();
    if (it->is_regular_file(ec) && (path.extension() == ".wav" || path.extension() == ".ogg"))
      names.push_back(path.stem().string());
  }
  std::sort(names.begin(), names.end());
  // NAME.wav and NAME.ogg share a stem and should appear once. Sorting has to come first because
  // unique only drops equal neighbours.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// ---- Voices

AudioEngine::Voice* AudioEngine::Live(VoiceHandle voice) {
  // The generation tells apart voices that used the same channel in turn: a handle for channel 2
  // at generation 5 expires when the channel is started again as generation 6. The alive flag
  // covers the time between.
  if (!voice || voice.index >= voices_.size()) return nullptr;
  Voice& v = voices_[voice.index];
  return v.alive && v.generation == voice.generation ? &v : nullptr;
}
const AudioEngine::Voice* AudioEngine::Live(VoiceHandle voice) const {
  return const_cast<AudioEngine*>(this)->Live(voice);
}

float AudioEngine::GainOf(const Voice& voice) const { return voice.volume * mixer_.ChainGain(voice.group); }

void AudioEngine::StopChannel(int channel) {
  Voice& v = voices_[static_cast<size_t>(channel)];
  // Voices that already ended are skipped, which lets StopAll call this for every channel.
  if (!v.alive) return;
  v.alive = false;
  backend_->Stop(channel);
}

int AudioEngine::TakeChannel() {
  // Lowest free channel, so the same calls pick the same channels.
  for (size_t i = 0; i < voices_.size(); ++i)
    if (!voices_[i].alive) return static_cast<int>(i);
  // All channels are busy here. The one-shot voice with the lowest start order is cut; looping
  // voices are left alone, and if nothing else is left the result is -1.
  int oldest = -1;
  for (size_t i = 0; i < voices_.size(); ++i)
    if (!voices_[i].loop && (oldest < 0 || voices_[i].order < voices_[static_cast<size_t>(oldest)].order))
      oldest = static_cast<int>(i);
  // One warning for the life of the engine, worded for whichever case came first.
  if (!reportedFull_) {
    reportedFull_ = true;
    Log::Warn(oldest >= 0 ? "audio: all " + std::to_string(voices_.size()) + " channels busy, cutting the oldest voice"
                          : "audio: all " + std::to_string(voices_.size()) + " channels hold looping voices");
  }
  if (oldest >= 0) StopChannel(oldest);
  return oldest;
}

VoiceHandle AudioEngine::Play(std::string_view clipName, const PlayParams& params) {
  const Clip* clip = EffectClip(clipName);
  if (!clip) return {};
  const int channel = TakeChannel();
  if (channel < 0) return {};
  Voice& v = voices_[static_cast<size_t>(channel)];
  // Wrapping past the largest value skips 0, the generation of a channel that was never used:
  // 4294967295 is followed by 1.
  v.generation = v.generation + 1 == 0 ? 1 : v.generation + 1;
  v.alive = true;
  v.paused = false;
  v.loop = params.loop;
  v.group = params.group;
  v.volume = ClampVolume(params.volume);
  v.gain = GainOf(v);
  v.order = nextOrder_++;
  // Kept as an index, since a pointer would not survive clips_ growing.
  v.clip = static_cast<size_t>(clip - clips_.data());
  v.tag = params.tag;
  ChannelStart start;
  start.channel = channel;
  start.clip = clip->effect;
  start.loop = v.loop;
  start.gain = v.gain;
  start.clipName = clip->name;
  start.tag = v.tag;
  start.group = v.group;
  if (!backend_->Play(start)) {
    v.alive = false;
    Log::Warn("audio: the device refused to play " + clip->name);
    return {};
  }
  // A voice started during the hold is paused on the device at once. Its own paused flag stays
  // false, so ResumeAll will set it going.
  if (held_) backend_->Pause(channel);
  return {static_cast<uint32_t>(channel), v.generation};
}

void AudioEngine::Stop(VoiceHandle voice) {
  if (Live(voice)) StopChannel(static_cast<int>(voice.index));
}

void AudioEngine::Pause(VoiceHandle voice) {
  Voice* v = Live(voice);
  if (!v || v->paused) return;
  v->paused = true;
  // Under the hold the device channel is already paused, so only the flag changes, and ResumeAll
  // will then pass this voice over.
  if (!held_) backend_->Pause(static_cast<int>(voice.index));
}

void AudioEngine::Resume(VoiceHandle voice) {
  Voice* v = Live(voice);
  if (!v || !v->paused) return;
  v->paused = false;
  // During the hold the voice must stay silent; with its flag cleared, ResumeAll starts it later.
  if (!held_) backend_->Resume(static_cast<int>(voice.index));
}

void AudioEngine::SetVolume(VoiceHandle voice, float volume) {
  Voice* v = Live(voice);
  if (!v) return;
  v->volume = ClampVolume(volume);
  const float gain = GainOf(*v);
  // Compared with the last gain sent, so the backend only hears of real changes.
  if (gain != v->gain) {
    v->gain = gain;
    backend_->SetGain(static_cast<int>(voice.index), gain);
  }
}

bool AudioEngine::IsPlaying(VoiceHandle voice) const {
  const Voice* v = Live(voice);
  return v && !v->paused;
}
bool AudioEngine::IsPaused(VoiceHandle voice) const {
  const Voice* v = Live(voice);
  return v && v->paused;
}
bool AudioEngine::IsAlive(VoiceHandle voice) const { return Live(voice) != nullptr; }
float AudioEngine::Volume(VoiceHandle voice) const {
  const Voice* v = Live(voice);
  return v ? v->volume : 0.0f;
}
float AudioEngine::EffectiveGain(VoiceHandle voice) const {
  const Voice* v = Live(voice);
  return v ? GainOf(*v) : 0.0f;
}
std::string_view AudioEngine::ClipName(VoiceHandle voice) const {
  const Voice* v = Live(voice);
  // The view aims into clips_ and may dangle once a new clip name is added; copy it to keep it.
  return v ? std::string_view(clips_[v->clip].name) : std::string_view();
}
std::string_view AudioEngine::Tag(VoiceHandle voice) const {
  const Voice* v = Live(voice);
  // Valid until the channel is started again, which overwrites the tag.
  return v ? std::string_view(v->tag) : std::string_view();
}
int AudioEngine::ActiveVoiceCount() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.alive; }));
}

void AudioEngine::StopGroup(MixerGroup group) {
  for (size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].alive && AudioMixer::IsUnder(voices_[i].group, group)) StopChannel(static_cast<int>(i));
}

void AudioEngine::StopTag(std::string_view tag) {
  // Stopping leaves the tag text in place, so a view obtained from Tag can be passed in here.
  for (size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].alive && voices_[i].tag == tag) StopChannel(static_cast<int>(i));
}

void AudioEngine::StopAll() {
  for (size_t i = 0; i < voices_.size(); ++i) StopChannel(static_cast<int>(i));
}

void AudioEngine::PauseAll() {
  if (held_) return;
  held_ = true;
  // Voices with their own pause are already paused on the device and are skipped. With A playing
  // and B paused, only A is paused here and only A is resumed by ResumeAll, while B waits for its
  // own Resume.
  for (size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].alive && !voices_[i].paused) backend_->Pause(static_cast<int>(i));
  if (music_.active && !music_.paused) backend_->PauseMusic();
}

void AudioEngine::ResumeAll() {
  if (!held_) return;
  held_ = false;
  for (size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].alive && !voices_[i].paused) backend_->Resume(static_cast<int>(i));
  if (music_.active && !music_.paused) backend_->ResumeMusic();
}

// ---- Music

bool AudioEngine::PlayMusic(std::string_view name, bool loop, float volume) {
  // Comes before the lookup, so a missing or refused track still ends the current one.
  StopMusic();
  Clip* clip = FindOrAddClip(name);
  if (!clip->musicTried) {
    clip->musicTried = true;
    if (!clip->path.empty()) clip->music = backend_->LoadMusic(clip->path);
  }
  if (clip->music == kNoClip) {
    Report(*clip, "music");
    return false;
  }
  // Starts from a blank state, so a pause left over from the previous track does not carry over.
  music_ = Music{};
  music_.volume = ClampVolume(volume);
  music_.gain = music_.volume * mixer_.ChainGain(MixerGroup::Music);
  music_.clip = static_cast<size_t>(clip - clips_.data());
  if (!backend_->PlayMusic(clip->music, loop, music_.gain, clip->name)) {
    Log::Warn("audio: the device refused to play music " + clip->name);
    return false;
  }
  // Set only after the backend accepted the track, so a refused one reads as not playing.
  music_.active = true;
  if (held_) backend_->PauseMusic();
  return true;
}

void AudioEngine::StopMusic() {
  if (!music_.active) return;
  music_.active = false;
  backend_->StopMusic();
}

void AudioEngine::PauseMusic() {
  if (!music_.active || music_.paused) return;
  music_.paused = true;
  if (!held_) backend_->PauseMusic();
}

void AudioEngine::ResumeMusic() {
  if (!music_.active || !music_.paused) return;
  music_.paused = false;
  if (!held_) backend_->ResumeMusic();
}

void AudioEngine::SetMusicVolume(float volume) {
  // The volume is stored even with no track alive, but the next PlayMusic replaces it with its own
  // argument.
  music_.volume = ClampVolume(volume);
  RefreshGains();
}

std::string_view AudioEngine::MusicName() const {
  return music_.active ? std::string_view(clips_[music_.clip].name) : std::string_view();
}

float AudioEngine::MusicGain() const {
  return music_.active ? music_.volume * mixer_.ChainGain(MixerGroup::Music) : 0.0f;
}

// ---- Mixer

void AudioEngine::RefreshGains() {
  // A level change can affect any group below it, so every live voice is worked out again, and
  // only gains that differ from the last one sent reach the backend.
  for (size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    if (!v.alive) continue;
    const float gain = GainOf(v);
    if (gain != v.gain) {
      v.gain = gain;
      backend_->SetGain(static_cast<int>(i), gain);
    }
  }
  const float musicGain = music_.volume * mixer_.ChainGain(MixerGroup::Music);
  if (music_.active && musicGain != music_.gain) {
    music_.gain = musicGain;
    backend_->SetMusicGain(musicGain);
  }
}

bool AudioEngine::SetFloat(std::string_view parameter, float dB) {
  MixerGroup group;
  if (!AudioMixer::ParameterGroup(parameter, group)) {
    // Remembers each unknown name, so a call repeated every frame logs once.
    if (std::find(reportedParameters_.begin(), reportedParameters_.end(), parameter) == reportedParameters_.end()) {
      reportedParameters_.emplace_back(parameter);
      Log::Warn("audio: the mixer has no parameter \"" + std::string(parameter) + "\"");
    }
    return false;
  }
  if (!SetGroupLevelDb(group, dB)) return false;
  // Runs after the gains were refreshed and passes the level the mixer holds, not the argument.
  backend_->OnLevel(parameter, mixer_.LevelDb(group));
  return true;
}

bool AudioEngine::GetFloat(std::string_view parameter, float& dB) const { return mixer_.GetFloat(parameter, dB); }

bool AudioEngine::SetGroupLevelDb(MixerGroup group, float dB) {
  if (!mixer_.SetLevelDb(group, dB)) return false;
  RefreshGains();
  return true;
}

// ---- Frame

void AudioEngine::Update(int64_t dtNanosReal) {
  // The backend has to move on before the polling below, so a clip that ends within this frame is
  // collected in the same frame. Paused channels count as busy and keep their voices. The alive
  // flag is simply cleared, as an idle channel needs no Stop.
  backend_->Update(dtNanosReal);
  for (size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].alive && !backend_->IsBusy(static_cast<int>(i))) voices_[i].alive = false;
  if (music_.active && !backend_->IsMusicBusy()) music_.active = false;
}

// ---- The bound engine

namespace Audio {
namespace {
AudioEngine* g_bound = nullptr;
}  // namespace

AudioEngine& Get() {
  if (g_bound) return *g_bound;
  static AudioEngine silent(nullptr, std::string());
  return silent;
}

// Takes no ownership: bind nullptr or another engine before the bound one is destroyed, or Get
// returns a dangling reference.
void Bind(AudioEngine* engine) { g_bound = engine; }
}  // namespace Audio

}  // namespace qe
