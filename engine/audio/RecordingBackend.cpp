/*
 * Simulates playback with one Slot per channel plus one for music. Control calls change a slot at
 * once and log the change through Record; Update moves the clock and then lets Advance carry the
 * slots forward and end the voices that are done. The channel and music calls share the same slot
 * helpers, so both follow the same rules. Events are stamped with the frame and time of the latest
 * Update.
 */
#include "engine/audio/RecordingBackend.h"

#include <cstdio>

#include "engine/audio/ClipInfo.h"

namespace qe {

std::string_view AudioEventKindName(AudioEvent::Kind kind) {
  switch (kind) {
    case AudioEvent::Kind::Play: return "Play";
    case AudioEvent::Kind::Stop: return "Stop";
    case AudioEvent::Kind::Pause: return "Pause";
    case AudioEvent::Kind::Resume: return "Resume";
    case AudioEvent::Kind::Gain: return "Gain";
    case AudioEvent::Kind::Finish: return "Finish";
    case AudioEvent::Kind::Level: return "Level";
  }
  return "?";
}

std::string FormatAudioEvent(const AudioEvent& e) {
  // snprintf cuts a longer line to 255 characters, so long clip names or tags may lose their end.
  char buf[256];
  std::string where = e.channel == AudioEvent::kMusic   ? "music"
                      : e.channel == AudioEvent::kMixer ? "mixer"
                                                        : "ch" + std::to_string(e.channel);
  const auto kind = AudioEventKindName(e.kind);
  if (e.kind == AudioEvent::Kind::Level) {
    std::snprintf(buf, sizeof buf, "f%lld %.*s %s=%g dB", static_cast<long long>(e.frame), int(kind.size()),
                  kind.data(), e.parameter.c_str(), double(e.dB));
  } else if (e.kind == AudioEvent::Kind::Play) {
    const auto group = MixerGroupName(e.group);
    std::snprintf(buf, sizeof buf, "f%lld Play %s %s %.*s gain=%g%s tag=%s", static_cast<long long>(e.frame),
                  where.c_str(), e.clip.c_str(), int(group.size()), group.data(), double(e.gain),
                  e.loop ? " loop" : "", e.tag.c_str());
  } else if (e.kind == AudioEvent::Kind::Gain) {
    std::snprintf(buf, sizeof buf, "f%lld Gain %s %s gain=%g", static_cast<long long>(e.frame), where.c_str(),
                  e.clip.c_str(), double(e.gain));
  } else {
    std::snprintf(buf, sizeof buf, "f%lld %.*s %s %s", static_cast<long long>(e.frame), int(kind.size()),
                  kind.data(), where.c_str(), e.clip.c_str());
  }
  return buf;
}

// A count of zero or less still gives one channel.
RecordingBackend::RecordingBackend(int channels) : channels_(static_cast<size_t>(channels > 0 ? channels : 1)) {}

ClipId RecordingBackend::LoadClip(const std::string& path) {
  const ClipInfo info = ReadClipInfo(path);
  if (!info.ok) return kNoClip;
  // Ids are indices into this list, which only grows, so they stay valid. Music loads through here
  // as well and shares the numbering.
  clips_.push_back({info.lengthNanos});
  return static_cast<ClipId>(clips_.size() - 1);
}

int64_t RecordingBackend::ClipLengthNanos(ClipId clip) const {
  return clip >= 0 && static_cast<size_t>(clip) < clips_.size() ? clips_[static_cast<size_t>(clip)].length : 0;
}

const RecordingBackend::Slot* RecordingBackend::SlotFor(int channel) const {
  // The music constant is negative, so it has to be matched before the range check; kMixer falls
  // through to null.
  if (channel == AudioEvent::kMusic) return &music_;
  if (channel < 0 || channel >= ChannelCount()) return nullptr;
  return &channels_[static_cast<size_t>(channel)];
}

AudioEvent& RecordingBackend::Record(AudioEvent::Kind kind, int channel, const Slot& slot) {
  // With recording off, the scratch event is reset so that no fields linger from the previous one.
  // The returned reference holds only until the next Record, which may reallocate the list or
  // overwrite the scratch event, so callers fill in their extra fields at once.
  AudioEvent& e = recording_ ? events_.emplace_back() : (scratch_ = AudioEvent{});
  e.kind = kind;
  e.frame = frame_;
  e.timeNanos = now_;
  e.channel = channel;
  e.clip = slot.clip;
  e.gain = slot.gain;
  return e;
}

bool RecordingBackend::Play(const ChannelStart& start) {
  if (start.channel < 0 || start.channel >= ChannelCount()) return false;
  if (start.clip < 0 || static_cast<size_t>(start.clip) >= clips_.size()) return false;
  Slot& slot = channels_[static_cast<size_t>(start.channel)];
  // A start on a busy channel replaces its voice without logging a Stop. The reset also clears
  // position and advancing, so the new clip begins at zero.
  slot = Slot{};
  slot.busy = true;
  slot.loop = start.loop;
  slot.length = clips_[static_cast<size_t>(start.clip)].length;
  slot.gain = start.gain;
  slot.clip = std::string(start.clipName);
  // Comes after the slot is filled, because Record copies the clip name and gain from it.
  AudioEvent& e = Record(AudioEvent::Kind::Play, start.channel, slot);
  e.tag = std::string(start.tag);
  e.group = start.group;
  e.loop = start.loop;
  return true;
}

bool RecordingBackend::PlayMusic(ClipId music, bool loop, float gain, std::string_view name) {
  if (music < 0 || static_cast<size_t>(music) >= clips_.size()) return false;
  music_ = Slot{};
  music_.busy = true;
  music_.loop = loop;
  music_.length = clips_[static_cast<size_t>(music)].length;
  music_.gain = gain;
  music_.clip = std::string(name);
  AudioEvent& e = Record(AudioEvent::Kind::Play, AudioEvent::kMusic, music_);
  e.group = MixerGroup::Music;
  e.loop = loop;
  return true;
}

void RecordingBackend::StopSlot(Slot& slot, int channel) {
  // Stopping an idle slot logs nothing, so a voice that already finished gets no Stop after its
  // Finish.
  if (!slot.busy) return;
  Record(AudioEvent::Kind::Stop, channel, slot);
  slot.busy = slot.paused = slot.advancing = false;
}

void RecordingBackend::PauseSlot(Slot& slot, int channel, bool pause) {
  // Repeated calls are dropped, so the log holds real changes only. The advancing flag is left for
  // Advance to settle.
  if (!slot.busy || slot.paused == pause) return;
  slot.paused = pause;
  Record(pause ? AudioEvent::Kind::Pause : AudioEvent::Kind::Resume, channel, slot);
}

void RecordingBackend::GainSlot(Slot& slot, int channel, float gain) {
  // Setting the same gain each frame adds no events. An idle slot stores the value silently, and
  // the next start overwrites it.
  if (slot.gain == gain) return;
  slot.gain = gain;
  if (slot.busy) Record(AudioEvent::Kind::Gain, channel, slot);
}

void RecordingBackend::Stop(int channel) {
  if (channel >= 0 && channel < ChannelCount()) StopSlot(channels_[static_cast<size_t>(channel)], channel);
}
void RecordingBackend::Pause(int channel) {
  if (channel >= 0 && channel < ChannelCount()) PauseSlot(channels_[static_cast<size_t>(channel)], channel, true);
}
void RecordingBackend::Resume(int channel) {
  if (channel >= 0 && channel < ChannelCount()) PauseSlot(channels_[static_cast<size_t>(channel)], channel, false);
}
void RecordingBackend::SetGain(int channel, float gain) {
  if (channel >= 0 && channel < ChannelCount()) GainSlot(channels_[static_cast<size_t>(channel)], channel, gain);
}
bool RecordingBackend::IsBusy(int channel) const {
  // Negative channels are kept from SlotFor, which would answer -1 with the music slot.
  const Slot* slot = channel >= 0 ? SlotFor(channel) : nullptr;
  return slot && slot->busy;
}

void RecordingBackend::OnLevel(std::string_view parameter, float dB) {
  AudioEvent& e = Record(AudioEvent::Kind::Level, AudioEvent::kMixer, Slot{});
  e.parameter = std::string(parameter);
  e.dB = dB;
}

void RecordingBackend::Advance(Slot& slot, int channel, int64_t dt) {
  // A channel moves on only if it sounded through the whole frame just ended: one started,
  // paused or resumed during a frame changes at that frame's time, like the game's own calls.
  if (slot.busy && slot.advancing) {
    // With updates of 16 ms, a new voice stands at 0 after the first and at 16 after the second.
    // If it is then paused, the third still carries it to 32, where it holds.
    slot.position += dt;
    // A voice paused since the last Update can still end here, which is why paused is cleared
    // along with busy.
    if (!slot.loop && slot.position >= slot.length) {
      slot.position = slot.length;
      slot.busy = slot.paused = false;
      Record(AudioEvent::Kind::Finish, channel, slot);
    } else if (slot.loop && slot.length > 0) {
      // A 1000 ms loop at 900 that moves on by 300 lands on 200. The length test above prevents a
      // division by zero.
      slot.position %= slot.length;
    }
  }
  // Decides whether the next Update moves this slot, once this frame's calls have taken effect.
  slot.advancing = slot.busy && !slot.paused;
}

void RecordingBackend::Update(int64_t dtNanosReal) {
  const int64_t dt = dtNanosReal > 0 ? dtNanosReal : 0;
  // Frame and clock move first, so a Finish logged below carries the new frame and time.
  ++frame_;
  now_ += dt;
  for (int i = 0; i < ChannelCount(); ++i) Advance(channels_[static_cast<size_t>(i)], i, dt);
  Advance(music_, AudioEvent::kMusic, dt);
}

std::vector<AudioEvent> RecordingBackend::EventsOf(AudioEvent::Kind kind, std::string_view clip) const {
  std::vector<AudioEvent> out;
  for (const AudioEvent& e : events_)
    if (e.kind == kind && (clip.empty() || e.clip == clip)) out.push_back(e);
  return out;
}

int64_t RecordingBackend::PositionNanos(int channel) const {
  const Slot* slot = SlotFor(channel);
  // The position outlives a stop or finish; it returns to zero when the slot is started again.
  return slot ? slot->position : 0;
}
float RecordingBackend::Gain(int channel) const {
  const Slot* slot = SlotFor(channel);
  return slot ? slot->gain : 0.0f;
}
bool RecordingBackend::IsPaused(int channel) const {
  const Slot* slot = SlotFor(channel);
  return slot && slot->busy && slot->paused;
}
std::string_view RecordingBackend::ClipOn(int channel) const {
  const Slot* slot = SlotFor(channel);
  // The view points into the slot's own string, so the next start on that channel invalidates it.
  return slot && slot->busy ? std::string_view(slot->clip) : std::string_view();
}

}  // namespace qe
