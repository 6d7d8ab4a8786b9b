/*
 * Plays clips and music through SDL_mixer, whose functions are bound when the library is first
 * needed. Open brings up the library, the audio subsystem and the device in turn, and the
 * destructor takes them down again. Clip and music ids are indexes into vectors that only grow
 * while the backend lives, so an id stays valid until the backend is destroyed. Channel calls
 * check their index first and ignore one outside the pool.
 */
#include "engine/audio/SdlMixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/ClipInfo.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/LazyLibrary.h"
#include "engine/core/Log.h"

namespace qe {
namespace {

// The calls below reach these pointers. SDL_mixer brings eleven libraries of its own (decoders,
// synthesisers, sound servers): a window's device opens on a worker after the first frame, and
// loads them there.
#define QE_MIXER_FUNCTIONS(X)                                                                      \
  X(Mix_AllocateChannels) X(Mix_CloseAudio) X(Mix_FreeChunk) X(Mix_FreeMusic) X(Mix_HaltChannel)  \
  X(Mix_HaltMusic) X(Mix_Init) X(Mix_LoadMUS) X(Mix_LoadWAV) X(Mix_MusicDuration) X(Mix_OpenAudio) \
  X(Mix_Pause) X(Mix_PauseMusic) X(Mix_PlayChannel) X(Mix_PlayMusic) X(Mix_Playing)                \
  X(Mix_PlayingMusic) X(Mix_QuerySpec) X(Mix_Quit) X(Mix_Resume) X(Mix_ResumeMusic) X(Mix_Volume)  \
  X(Mix_VolumeMusic)
QE_MIXER_FUNCTIONS(QE_LAZY_DECLARE)
LazyLibrary mixerLibrary("libSDL2_mixer-2.0.so.0", [](LazyLibrary& lib) { QE_MIXER_FUNCTIONS(QE_LAZY_BIND) });

// Set once Open has a backend and cleared at the end of its destructor. A second instance would
// share the same channels, and its destructor would close the device under the first.
bool g_open = false;  // SDL_mixer is one global device

// Maps a linear gain to the mixer's 0..128 scale: 0.5 gives 64, and anything above 1 stays at 128.
// The negated test also sends NaN to 0. Very small gains round to silence: 0.003 * 128 is 0.384,
// which becomes 0.
int ToMixVolume(float gain) {
  if (!(gain > 0.0f)) return 0;
  return std::clamp(static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

}  // namespace

std::unique_ptr<SdlMixerBackend> SdlMixerBackend::Open(const SdlMixerOptions& options) {
  if (g_open) {
    Log::Error("audio: the sound device is already open");
    return nullptr;
  }
  // No Mix_ function may be called before this succeeds.
  if (!mixerLibrary.Ready()) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warn(std::string("audio: no audio subsystem: ") + SDL_GetError());
    return nullptr;
  }
  // Not fatal: WAV clips still load without the Ogg decoder.
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
    Log::Warn(std::string("audio: no Ogg decoder, .ogg clips will not load: ") + Mix_GetError());
  if (Mix_OpenAudio(options.frequency, AUDIO_S16SYS, options.outputChannels, options.chunkSamples) != 0) {
    Log::Warn(std::string("audio: cannot open the sound device: ") + Mix_GetError());
    // No backend exists yet, so its destructor cannot clean up; what was started above is undone
    // here by hand.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlMixerBackend> backend(new SdlMixerBackend());
  g_open = true;
  // The pool size is what the mixer reports, and Valid() checks against that rather than against
  // the request.
  backend->channels_ = Mix_AllocateChannels(std::max(1, options.channels));
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  // The device may have opened with another rate or channel count than requested, and clip lengths
  // must be computed from the actual format.
  Mix_QuerySpec(&frequency, &format, &channels);
  backend->frequency_ = frequency;
  backend->outputChannels_ = channels;
  // One frame holds a sample for each output channel: 16-bit stereo gives 16 / 8 * 2 = 4 bytes.
  backend->bytesPerFrame_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  for (int c = 0; c < backend->channels_; ++c) Mix_Volume(c, MIX_MAX_VOLUME);
  return backend;
}

std::unique_ptr<AudioBackend> SdlMixerBackend::OpenOrSilent(const SdlMixerOptions& options) {
  if (auto device = Open(options)) return device;
  Log::Warn("audio: running without sound");
  auto silent = std::make_unique<RecordingBackend>(options.channels);
  silent->SetRecording(false);
  return silent;
}

SdlMixerBackend::~SdlMixerBackend() {
  // Playback is halted before the chunks and music are freed, since the mixer reads from them, and
  // both are freed while the device is still open. Channel -1 means all channels.
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  for (Mix_Chunk* chunk : chunks_) Mix_FreeChunk(chunk);
  for (Mix_Music* music : music_) Mix_FreeMusic(music);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_open = false;
}

ClipId SdlMixerBackend::LoadClip(const std::string& path) {
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) return kNoClip;
  chunks_.push_back(chunk);
  // The loaded chunk is already in the device format, so its byte count gives its length: 176400
  // bytes at 4 bytes per frame is 44100 frames, one second at 44100 Hz. chunkLengths_ grows in
  // step with chunks_, so one id indexes both.
  const int64_t frames = bytesPerFrame_ > 0 ? static_cast<int64_t>(chunk->alen) / bytesPerFrame_ : 0;
  chunkLengths_.push_back(FramesToNanos(frames, frequency_));
  return static_cast<ClipId>(chunks_.size() - 1);
}

int64_t SdlMixerBackend::ClipLengthNanos(ClipId clip) const {
  return clip >= 0 && static_cast<size_t>(clip) < chunkLengths_.size() ? chunkLengths_[static_cast<size_t>(clip)]
                                                                          : 0;
}

bool SdlMixerBackend::Play(const ChannelStart& start) {
  if (!Valid(start.channel) || start.clip < 0 || static_cast<size_t>(start.clip) >= chunks_.size()) return false;
  // Level first: the first mixed buffer must already be at the voice's gain.
  Mix_Volume(start.channel, ToMixVolume(start.gain));
  // The loop argument counts repeats: -1 is endless, 0 plays once. The mixer returns the channel
  // used, or -1 on failure, hence the comparison.
  return Mix_PlayChannel(start.channel, chunks_[static_cast<size_t>(start.clip)], start.loop ? -1 : 0) ==
         start.channel;
}

void SdlMixerBackend::Stop(int channel) {
  if (Valid(channel)) Mix_HaltChannel(channel);
}
void SdlMixerBackend::Pause(int channel) {
  if (Valid(channel)) Mix_Pause(channel);
}
void SdlMixerBackend::Resume(int channel) {
  if (Valid(channel)) Mix_Resume(channel);
}
void SdlMixerBackend::SetGain(int channel, float gain) {
  if (Valid(channel)) Mix_Volume(channel, ToMixVolume(gain));
}
// Mix_Playing also counts a paused channel as playing, so a paused voice stays busy.
bool SdlMixerBackend::IsBusy(int channel) const { return Valid(channel) && Mix_Playing(channel) != 0; }

// Music ids index their own vector, so clip 0 and music 0 are different sounds and the ids must
// not be mixed.
ClipId SdlMixerBackend::LoadMusic(const std::string& path) {
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (!music) return kNoClip;
  music_.push_back(music);
  return static_cast<ClipId>(music_.size() - 1);
}

int64_t SdlMixerBackend::MusicLengthNanos(ClipId music) const {
  if (music < 0 || static_cast<size_t>(music) >= music_.size()) return 0;
  const double seconds = Mix_MusicDuration(music_[static_cast<size_t>(music)]);
  // The mixer reports a negative duration when it cannot tell, which becomes 0 here. 2.5 seconds
  // becomes 2500000000.
  return seconds > 0 ? static_cast<int64_t>(seconds * 1e9) : 0;
}

bool SdlMixerBackend::PlayMusic(ClipId music, bool loop, float gain, std::string_view) {
  if (music < 0 || static_cast<size_t>(music) >= music_.size()) return false;
  // The old track is halted before the volume changes, so it is never heard at the new track's
  // gain.
  Mix_HaltMusic();
  Mix_VolumeMusic(ToMixVolume(gain));
  return Mix_PlayMusic(music_[static_cast<size_t>(music)], loop ? -1 : 0) == 0;
}

void SdlMixerBackend::StopMusic() { Mix_HaltMusic(); }
void SdlMixerBackend::PauseMusic() { Mix_PauseMusic(); }
void SdlMixerBackend::ResumeMusic() { Mix_ResumeMusic(); }
void SdlMixerBackend::SetMusicGain(float gain) { Mix_VolumeMusic(ToMixVolume(gain)); }
bool SdlMixerBackend::IsMusicBusy() const { return Mix_PlayingMusic() != 0; }

}  // namespace qe
