/*
 * Plays clips from the authored bank and manages the life of every effect voice. PlayFX creates an
 * object with a SoundCell for each effect and files it in one of three lists; Update marks the
 * cells that have finished and then destroys them. Pause and the stop calls only change cells,
 * leaving removal to that frame pass, while ClearSounds removes them at once. Music runs on the
 * engine's own stream, and ambience and the persistent voice use fixed cells made in Awake. Muting
 * changes mixer levels and saves the choice in the player preferences.
 */
#include "game/audio/SoundManager.h"

#include <algorithm>

#include "engine/audio/AudioEngine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/store/PlayerPrefs.h"

qe::Ref<SoundManager> SoundManager::instance;

namespace {
constexpr float kSilentDb = -80.0f;
constexpr float kMusicOnDb = -10.0f;  // music sits under the effects
// The effect lists sit under full scale, so that a win's burst of sounds over the music does
// not clip; the exposed "VolumeSFX" above them keeps its 0 dB.
constexpr float kEffectsDb = -5.0f;
}  // namespace

// The channel object is a child of the manager, so it persists across scenes and is destroyed with
// it.
SoundCell* SoundManager::MakeChannel(const char* name, qe::MixerGroup group) {
  qe::GameObject* go = qe::CreateGameObject(name, gameObject());
  SoundCell* cell = go->AddComponent<SoundCell>();
  cell->group = group;
  return cell;
}

void SoundManager::Awake() {
  if (instance && instance.get() != this) {
    qe::Destroy(gameObject());
    return;
  }
  instance = this;
  // Set only past the duplicate test; Start, Update and OnDestroy rely on it to leave the engine
  // alone in a duplicate.
  registered_ = true;
  qe::DontDestroyOnLoad(gameObject());
  musicAudioOut = MakeChannel("Music", MusicAudioMixerGroup);
  ambientAudioOut = MakeChannel("Ambient", SoundFX2AudioMixerGroup);
  dontDestroyAudioOut = MakeChannel("DontDestroyFX", SoundFX2AudioMixerGroup);
}

void SoundManager::Start() {
  if (!registered_) return;
  for (qe::MixerGroup g : {SoundFX1AudioMixerGroup, SoundFX2AudioMixerGroup, SoundFXUIAudioMixerGroup})
    qe::Audio::Get().SetGroupLevelDb(g, kEffectsDb);
  // A stored value other than 0 means muted. Going through the mute methods brings the flag and
  // the mixer level into line with the preference, and writes it back.
  if (qe::PlayerPrefs::GetInt("sfx") != 0) MuteSFX(); else UnMuteSFX();
  if (qe::PlayerPrefs::GetInt("music") != 0) MuteMusic(); else UnMuteMusic();
  if (playMusicOnStart) {
    // The start-up music loops; the authored delay is in whole seconds of game time.
    Invoke(double(deleayPlayMusicOnStart), [this] { PlayMusic(startMusic, true, 1.0f); });
  }
}

void SoundManager::OnDestroy() {
  // Without this test a duplicate removing itself would stop the live instance's music.
  if (!registered_) return;
  // The voices are children and go with it; the music stream is the engine's.
  qe::Audio::Get().StopMusic();
}

// ---- Levels

void SoundManager::MuteMusic() {
  // Only the level drops; the stream itself is not stopped, so unmuting needs no restart.
  musicMute = true;
  qe::PlayerPrefs::SetInt("music", 1);
  qe::Audio::Get().SetFloat("VolumeMusic", kSilentDb);
}

void SoundManager::UnMuteMusic() {
  qe::PlayerPrefs::SetInt("music", 0);
  musicMute = false;
  qe::Audio::Get().SetFloat("VolumeMusic", kMusicOnDb);
}

void SoundManager::MuteSFX() {
  qe::PlayerPrefs::SetInt("sfx", 1);
  sfxMute = true;
  qe::Audio::Get().SetFloat("VolumeSFX", kSilentDb);
}

void SoundManager::UnMuteSFX() {
  qe::PlayerPrefs::SetInt("sfx", 0);
  sfxMute = false;
  qe::Audio::Get().SetFloat("VolumeSFX", 0.0f);
}

void SoundManager::Mute(bool b) { qe::Audio::Get().SetFloat("MasterVolume", b ? kSilentDb : 0.0f); }

// ---- Music and ambient

void SoundManager::PlayMusic(std::string music, bool loop, float volume) {
  qe::AudioEngine& audio = qe::Audio::Get();
  // Happens before the lookup, so a name the bank lacks leaves silence.
  audio.StopMusic();
  if (const std::string* clip = GetClip(music)) {
    // The cell only records the settings here; the engine's music stream does the playing.
    if (SoundCell* out = musicAudioOut.get()) {
      out->loop = loop;
      out->volume = volume;
    }
    audio.PlayMusic(*clip, loop, volume);
  }
}

void SoundManager::StopMusic() { qe::Audio::Get().StopMusic(); }

void SoundManager::PlayAmbient(std::string music, bool /*loop*/, float volume) {
  // The first request holds: later ones are ignored, even for another clip, until StopAmbient
  // clears the flag.
  if (isAmbientPLay) return;
  isAmbientPLay = true;
  SoundCell* out = ambientAudioOut.get();
  if (!out) return;
  out->Stop();
  if (const std::string* clip = GetClip(music)) {
    out->loop = true;  // ambience always loops
    out->volume = volume;
    out->PlayClip(*clip);
  }
}

void SoundManager::StopAmbient() {
  if (SoundCell* out = ambientAudioOut.get()) out->Stop();
  isAmbientPLay = false;
}

// ---- Effects

void SoundManager::PlayFX(const std::string& clip, SoundFXChannel channel, bool loop, const std::string& ID,
                          qe::Vec2 position, float volume) {
  // An unknown clip returns before any object is created.
  const std::string* name = GetClip(clip);
  if (!name) return;
  if (channel == SoundFXChannel::Super) {
    // The persistent voice keeps its own loop and volume and belongs to no list.
    if (SoundCell* out = dontDestroyAudioOut.get()) out->PlayClip(*name);
    return;
  }
  // Second-list voices live under the manager so that they outlast a scene change.
  qe::GameObject* parent = channel == SoundFXChannel::Second ? gameObject() : nullptr;
  // First and Third voices get no parent, so they can vanish with their scene; the lists hold Refs
  // and must expect null.
  qe::GameObject* go = qe::CreateGameObject("sound_" + clip, parent);
  go->transform.SetPosition(position);
  SoundCell* cell = go->AddComponent<SoundCell>();
  // The tag, loop, volume and group must all be set before PlayClip, which copies them into the
  // play parameters.
  cell->ID = ID;
  cell->loop = loop;
  cell->volume = volume;
  switch (channel) {
    case SoundFXChannel::Third:
      cell->group = SoundFXUIAudioMixerGroup;
      soundClips_ch3.push_back(cell);
      break;
    case SoundFXChannel::Second:
      cell->group = SoundFX2AudioMixerGroup;
      soundClips_ch2.push_back(cell);
      break;
    default:
      cell->group = SoundFX1AudioMixerGroup;
      soundClips_ch1.push_back(cell);
      break;
  }
  cell->PlayClip(*name);
}

// Stops every listed voice with this tag, and many may share the default "sound". The music,
// ambient and persistent channels are not searched. A stopped cell stays listed until Update drops
// it, or until the pause ends if it was held.
void SoundManager::StopFX(const std::string& ID) {
  for (auto* list : {&soundClips_ch1, &soundClips_ch2, &soundClips_ch3})
    for (auto& ref : *list)
      if (SoundCell* cell = ref.get(); cell && cell->ID == ID) {
        cell->Stop();
        cell->stoped = true;
      }
}

void SoundManager::StopAllFX() {
  for (auto* list : {&soundClips_ch1, &soundClips_ch2, &soundClips_ch3})
    for (auto& ref : *list)
      if (SoundCell* cell = ref.get()) {
        cell->Stop();
        cell->stoped = true;
      }
}

void SoundManager::Pause(bool value) {
  qe::AudioEngine& audio = qe::Audio::Get();
  SoundCell* ambient = ambientAudioOut.get();
  if (value) {
    audio.PauseMusic();
    if (ambient) ambient->PauseSource();
    // Only what sounds now is held: a voice started later plays through the pause.
    for (auto* list : {&soundClips_ch1, &soundClips_ch2})
      for (auto& ref : *list)
        if (SoundCell* cell = ref.get(); cell && cell->isPlaying()) cell->pause = true;
  } else {
    audio.ResumeMusic();
    if (ambient) ambient->UnPauseSource();
    for (auto* list : {&soundClips_ch1, &soundClips_ch2})
      for (auto& ref : *list)
        if (SoundCell* cell = ref.get()) cell->pause = false;
  }
}

// Matches the name exactly. The pointer refers into the bank and is valid only while that vector
// is unchanged.
const std::string* SoundManager::GetClip(const std::string& name) const {
  auto it = std::find(sounds.begin(), sounds.end(), name);
  return it == sounds.end() ? nullptr : &*it;
}

// Marks and cleans in one call, so nothing waits for Update. It includes second-list voices, which
// a scene change would not remove.
void SoundManager::ClearSounds() {
  for (auto* list : {&soundClips_ch1, &soundClips_ch2, &soundClips_ch3})
    for (auto& ref : *list)
      if (SoundCell* cell = ref.get()) cell->toRemove = true;
  CleanList(soundClips_ch1);
  CleanList(soundClips_ch2);
  CleanList(soundClips_ch3);
}

// ---- Every frame: hold or release, then drop what has finished

void SoundManager::CheckList(std::vector<qe::Ref<SoundCell>>& list) {
  for (auto& ref : list) {
    SoundCell* cell = ref.get();
    if (!cell) continue;  // destroyed with its scene: dropped by the clean
    if (cell->toRemove) continue;
    if (cell->pause) cell->PauseSource(); else cell->UnPauseSource();
    // A held voice is not playing either, so the pause flag is what keeps it from being taken for
    // a finished one.
    if (!cell->isPlaying() && !cell->pause) cell->toRemove = true;
  }
}

void SoundManager::CleanList(std::vector<qe::Ref<SoundCell>>& list) {
  for (size_t i = 0; i < list.size();) {
    SoundCell* cell = list[i].get();
    if (!cell || cell->toRemove) {
      if (cell) {
        cell->Stop();  // silent now, freed at the end of the frame
        qe::Destroy(cell->gameObject());
      }
      // The index does not advance here, because the next element moves into this slot: erasing
      // index 0 of two leaves the second at 0, to be examined next.
      list.erase(list.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
}

void SoundManager::Update() {
  if (!registered_) return;
  // Marking comes before cleaning, so a voice that has finished is dropped in the same frame.
  CheckList(soundClips_ch1);
  CheckList(soundClips_ch2);
  CheckList(soundClips_ch3);
  CleanList(soundClips_ch1);
  CleanList(soundClips_ch2);
  CleanList(soundClips_ch3);
}

// ---- Shortcuts

void SoundManager::PlaySfx(const std::string& name, float v, const std::string& ID, bool loop, int channel) {
  SoundManager* sm = instance.get();
  // While effects are muted no voice is created at all, so unmuting does not reveal one started in
  // between.
  if (!sm || sm->sfxMute) return;
  if (channel < 1 || channel > 4) return;
  // Callers count channels from 1 and the enum from 0: channel 3 becomes Third, the interface
  // list, and 4 becomes Super.
  sm->PlayFX(name, static_cast<SoundFXChannel>(channel - 1), loop, ID, qe::Vec2{}, v);
}

void SoundManager::PlaySfxAtPoint(const std::string& name, qe::Vec2 position, float volume) {
  SoundManager* sm = instance.get();
  if (!sm || sm->sfxMute) return;
  sm->PlayFX(name, SoundFXChannel::First, false, "sound", position, volume);
}

void SoundManager::StopSfx(const std::string& ID) {
  if (SoundManager* sm = instance.get()) sm->StopFX(ID);
}

void SoundManager::StopAllSfx() {
  if (SoundManager* sm = instance.get()) sm->StopAllFX();
}

void SoundManager::Click() {
  if (!instance) return;
  // The number is drawn even while effects are muted, since the mute is tested only inside
  // PlaySfx.
  const int n = qe::Random::Stream("click").Range(1, 3);
  PlaySfx("button_" + std::to_string(n), 0.5f, "sound", false, 3);
}

void SoundManager::Describe(qe::Reflect<SoundManager> r) {
  r.Static(&SoundManager::instance);
  QE_FIELD(r, sounds);
  QE_FIELD(r, MasterVolumeMixerGroup);
  QE_FIELD(r, MusicAudioMixerGroup);
  QE_FIELD(r, SoundsAudioMixerGroup);
  QE_FIELD(r, SoundFX1AudioMixerGroup);
  QE_FIELD(r, SoundFX2AudioMixerGroup);
  QE_FIELD(r, SoundFXUIAudioMixerGroup);
  QE_FIELD(r, playMusicOnStart);
  QE_FIELD(r, deleayPlayMusicOnStart).Range(0, 600);
  QE_FIELD(r, startMusic);
  QE_FIELD(r, musicClip);
  QE_FIELD(r, ambientClip);
  QE_METHOD(r, MuteMusic);
  QE_METHOD(r, UnMuteMusic);
  QE_METHOD(r, MuteSFX);
  QE_METHOD(r, UnMuteSFX);
  QE_METHOD(r, Mute);
  QE_METHOD(r, StopMusic);
  QE_METHOD(r, StopAmbient);
  QE_METHOD(r, StopFX);
  QE_METHOD(r, StopAllFX);
  QE_METHOD(r, Pause);
  QE_METHOD(r, ClearSounds);
}
