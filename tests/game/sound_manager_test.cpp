// The sound manager on the recording audio device: mute keys and levels, the three effect
// lists, holding and releasing, clearing, and the single live instance.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "app/GameTypes.h"
#include "engine/app/Harness.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/audio/WavWriter.h"
#include "engine/store/PlayerPrefs.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Moves the audio engine on once per frame, as the audio phase does in the game.
class AudioPump final : public qe::System {
 public:
  // Binds through the member, since the parameter has been moved from by the time the body runs.
  explicit AudioPump(std::unique_ptr<qe::AudioEngine> audio) : audio_(std::move(audio)) { qe::Audio::Bind(audio_.get()); }
  // The body runs before audio_ is destroyed, so the global binding is removed while the engine it
  // points to still exists.
  ~AudioPump() override { qe::Audio::Bind(nullptr); }
  // Passes on real time, not game time, so sound moves on independently of the game clock.
  void OnLateFrame(int64_t realDeltaNanos) override { audio_->Update(realDeltaNanos); }
  qe::AudioEngine& audio() { return *audio_; }

 private:
  std::unique_ptr<qe::AudioEngine> audio_;
};

// A scratch assets folder: a scene holding one sound manager, a second scene holding another
// one, and short clips (0.2 s effects, a 2 s loop for the snore, 1 s of music).
fs::path MakeAssets() {
  // One folder serves the whole program. Later calls reuse it and write the same files again, so
  // tests must not leave their own changes in it.
  static const test_support::TempFolder folder("quillory-sound-assets");  // removed when the program ends
  const fs::path dir = folder.path();
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "audio");
  // Writes one clip to audio/<name>.wav. The name must match an entry of the bank below for the
  // manager to play it.
  auto tone = [&](const char* name, double seconds, double hz) {
    qe::Tone t;
    t.seconds = seconds;
    t.frequency = hz;
    qe::WriteToneWav((dir / "audio" / (std::string(name) + ".wav")).string(), t);
  };
  tone("music", 1.0, 220);
  tone("musicMenu", 1.0, 330);
  tone("Coin", 0.2, 880);
  tone("win", 0.2, 660);
  tone("button_1", 0.2, 990);
  tone("button_2", 0.2, 1100);
  tone("Button1", 0.2, 1200);
  tone("Button2", 0.2, 1300);
  tone("sound_snoring", 2.0, 110);
  // A piece of JSON, not a whole document: it is spliced into the component of each scene, so all
  // the managers know the same clips.
  const char* bank = R"("sounds": ["music", "musicMenu", "Coin", "win", "button_1", "button_2", "Button1", "Button2", "sound_snoring"])";
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before an engine can read it.
  std::ofstream(dir / "scenes" / "Sound.json")
      << R"({"format": 1, "objects": [{"name": "SoundManager", "components": [{"type": "SoundManager", )" << bank
      << "}]}]}";
  std::ofstream(dir / "scenes" / "SoundAndGame.json")
      << R"({"format": 1, "objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}, )"
      << R"({"name": "SoundManager", "components": [{"type": "SoundManager", )" << bank << "}]}]}";
  // The only scene that starts music by itself, after a delay of 1. The keys are spelled as the
  // component's fields are.
  std::ofstream(dir / "scenes" / "SoundWithMusic.json")
      << R"({"format": 1, "objects": [{"name": "SoundManager", "components": [{"type": "SoundManager", )"
      << R"("playMusicOnStart": true, "deleayPlayMusicOnStart": 1, )" << bank << "}]}]}";
  std::ofstream(dir / "scenes" / "SecondSound.json")
      << R"({"format": 1, "objects": [{"name": "SoundManager2", "components": [{"type": "SoundManager", )" << bank
      << "}]}]}";
  return dir;
}

// SetUp builds an engine with a recording device but loads no scene. This lets a test put mute
// keys in the store before Boot, or run with no sound manager at all.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = MakeAssets().string();
    // Runs while the harness is being built. The raw pointers are taken before ownership moves
    // into the engine, so rec and pump are valid only as long as h lives.
    o.installers.push_back([this](qe::Engine& e) {
      auto backend = std::make_unique<qe::RecordingBackend>();
      rec = backend.get();
      pump = e.AddSystem(std::make_unique<AudioPump>(
          std::make_unique<qe::AudioEngine>(std::move(backend), e.options().assetsDir + "/audio")));
    });
    h = std::make_unique<qe::Harness>(o);
  }
  // Returns void because the ASSERT macros leave a function with a plain return.
  void Boot() {
    ASSERT_TRUE(h->Load("Sound"));
    sm = SoundManager::instance.get();
    ASSERT_NE(sm, nullptr);
  }
  qe::AudioEngine& audio() { return pump->audio(); }
  float Level(const char* parameter) {
    // Starts at 1, a level no test expects, so a parameter left unwritten cannot pass for 0 dB.
    float dB = 1;
    EXPECT_TRUE(audio().GetFloat(parameter, dB));
    return dB;
  }
  // Counts the three effect lists only, and needs sm to be set. Music and the ambient voice are
  // outside it.
  size_t Voices() const { return sm->soundClips_ch1.size() + sm->soundClips_ch2.size() + sm->soundClips_ch3.size(); }

  std::unique_ptr<qe::Harness> h;
  qe::RecordingBackend* rec = nullptr;
  AudioPump* pump = nullptr;
  SoundManager* sm = nullptr;
};

// The keys are written before Boot because the manager reads them as it starts. A value other than
// 0 means muted and is stored back as 1, so 7 becomes 1. A muted group sits at -80 dB.
TEST_F(SoundTest, StartAppliesStoredMutesAndRewritesTheKeys) {
  h->store().SetInt("music", 1);
  h->store().SetInt("sfx", 7);
  Boot();
  EXPECT_TRUE(sm->musicMute);
  EXPECT_TRUE(sm->sfxMute);
  EXPECT_EQ(Level("VolumeMusic"), -80);
  EXPECT_EQ(Level("VolumeSFX"), -80);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("sfx"), 1);

  sm->UnMuteMusic();
  EXPECT_EQ(Level("VolumeMusic"), -10) << "music sits 10 dB under the effects";
  EXPECT_EQ(qe::PlayerPrefs::GetInt("music"), 0);
  sm->UnMuteSFX();
  EXPECT_EQ(Level("VolumeSFX"), 0);
  // Mute moves the master level alone. The sfx key stays 0 through both calls, so a master mute is
  // not saved as an effects mute.
  sm->Mute(true);
  EXPECT_EQ(Level("MasterVolume"), -80);
  sm->Mute(false);
  EXPECT_EQ(Level("MasterVolume"), 0);
  EXPECT_EQ(qe::PlayerPrefs::GetInt("sfx"), 0);
}

TEST_F(SoundTest, MutedSoundsCreateNothingButMusicStillPlays) {
  h->store().SetInt("sfx", 1);
  Boot();
  // Taken after Boot, so the manager's own objects are part of the baseline and only objects made
  // by the muted calls would change the count.
  const size_t objects = h->engine().AllObjects(true).size();
  SoundManager::PlaySfx("Coin", 1, "sound", false, 1);
  SoundManager::PlaySfxAtPoint("Coin", {1, 2}, 1);
  SoundManager::Click();
  EXPECT_EQ(h->engine().AllObjects(true).size(), objects);
  EXPECT_EQ(rec->CountPlays("Coin"), 0);
  sm->PlayMusic("musicMenu", true, 1);
  EXPECT_TRUE(audio().IsMusicPlaying());
  EXPECT_EQ(audio().MusicName(), "musicMenu");
}

// Channels 1 to 3 choose both the list and the mixer group of a voice. A channel or clip that does
// not exist leaves nothing behind, so each list ends up with one voice.
TEST_F(SoundTest, ChannelsGoToTheirListsAndGroups) {
  Boot();
  SoundManager::PlaySfx("Coin", 0.5f, "sound", false, 1);
  SoundManager::PlaySfx("win", 0.3f, "sound", false, 2);
  SoundManager::PlaySfx("button_1", 0.5f, "sound", false, 3);
  SoundManager::PlaySfx("Coin", 1, "sound", false, 5);   // no such channel
  SoundManager::PlaySfx("Ghost", 1, "sound", false, 1);  // not in the bank
  // These must stop the test on failure, since the lines below index the first cell of each list.
  ASSERT_EQ(sm->soundClips_ch1.size(), 1u);
  ASSERT_EQ(sm->soundClips_ch2.size(), 1u);
  ASSERT_EQ(sm->soundClips_ch3.size(), 1u);
  // The object is named after the tag and the clip: sound and Coin make sound_Coin.
  EXPECT_EQ(sm->soundClips_ch1[0]->gameObject()->name, "sound_Coin");
  EXPECT_EQ(sm->soundClips_ch1[0]->group, qe::MixerGroup::FX1);
  EXPECT_EQ(sm->soundClips_ch2[0]->group, qe::MixerGroup::FX2);
  EXPECT_EQ(sm->soundClips_ch2[0]->gameObject()->parent(), sm->gameObject()) << "second-list voices outlive levels";
  EXPECT_EQ(sm->soundClips_ch3[0]->group, qe::MixerGroup::FXUI);
  // Coin was asked for twice, but the request on channel 5 did not reach the device.
  EXPECT_EQ(rec->CountPlays("Coin"), 1);

  // A 0.2 s voice ends in frame 13 and is gone by the end of the next frame.
  h->Step(12);
  EXPECT_EQ(Voices(), 3u);
  h->Step(2);
  EXPECT_EQ(Voices(), 0u);
  EXPECT_EQ(qe::FindObject("sound_Coin"), nullptr);
}

// The voices loop, so none can end by itself during the test. Two lists share one tag and the
// third has another, which shows that the tag decides and not the list.
TEST_F(SoundTest, StopSfxStopsEveryVoiceOfTheTagInAllLists) {
  Boot();
  SoundManager::PlaySfx("sound_snoring", 1, "snoring", true, 1);
  SoundManager::PlaySfx("sound_snoring", 1, "snoring", true, 2);
  SoundManager::PlaySfx("sound_snoring", 1, "zebra", true, 3);
  h->Step(1);
  SoundManager::StopSfx("snoring");
  // Stopping only marks the cell at first. It is still in its list here and leaves during the next
  // frame, so code that walks a list may meet stopped cells.
  EXPECT_TRUE(sm->soundClips_ch1[0]->stoped);
  h->Step(1);
  EXPECT_EQ(sm->soundClips_ch1.size() + sm->soundClips_ch2.size(), 0u);
  ASSERT_EQ(sm->soundClips_ch3.size(), 1u);
  EXPECT_TRUE(sm->soundClips_ch3[0]->isPlaying());
}

// Pause marks the voices that are sounding when it is called. Later ones play normally, so clicks
// on a pause screen can be heard. Music is held too.
TEST_F(SoundTest, PauseHoldsOnlyTheVoicesPlayingAtThatMoment) {
  Boot();
  sm->PlayMusic("music", true, 1);
  SoundManager::PlaySfx("sound_snoring", 1, "snoring", false, 1);
  h->Step(30);
  sm->Pause(true);
  SoundManager::PlaySfx("sound_snoring", 1, "late", false, 1);
  SoundManager::PlaySfx("button_1", 0.5f, "sound", false, 3);  // a click on the pause screen
  h->Step(1);
  // New cells go to the end of the list, so the held one is first. The late pointer must not be
  // used after the long step below, when its cell is gone.
  SoundCell* held = sm->soundClips_ch1[0].get();
  SoundCell* late = sm->soundClips_ch1[1].get();
  EXPECT_TRUE(held->pause);
  EXPECT_TRUE(audio().IsPaused(held->voice));
  EXPECT_FALSE(late->pause);
  EXPECT_TRUE(late->isPlaying());
  EXPECT_TRUE(sm->soundClips_ch3[0]->isPlaying());
  EXPECT_TRUE(audio().IsMusicPaused());

  // Held for far longer than its clip: it stays, and resumes where it stopped.
  h->Step(200);
  // 200 frames are about 3.3 s, more than the 2 s clip. The late voice has run out and left the
  // list, while the held one must not be taken for finished.
  ASSERT_EQ(sm->soundClips_ch1.size(), 1u);
  EXPECT_EQ(sm->soundClips_ch1[0].get(), held);
  // Read while the voice is still held, so it is the point from which playback has to go on.
  const int64_t at = rec->PositionNanos(int(held->voice.index));
  sm->Pause(false);
  h->Step(3);  // the device moves a voice on through whole frames it sounded for
  EXPECT_TRUE(held->isPlaying());
  EXPECT_TRUE(audio().IsMusicPlaying());
  EXPECT_GT(rec->PositionNanos(int(held->voice.index)), at);
  // Three frames last 50 ms, and the frame in which the voice resumes is not counted in full. The
  // position must therefore have moved by less than 50 ms; a larger jump would mean that the pause
  // itself was counted.
  EXPECT_LT(rec->PositionNanos(int(held->voice.index)), at + 50'000'000);
}

// Fills each effect list and also starts the three sounds that are kept outside them, then checks
// that clearing reaches the lists only.
TEST_F(SoundTest, ClearSoundsEndsEveryEffectButLeavesMusicAmbientAndPersistentVoice) {
  Boot();
  sm->PlayMusic("music", true, 1);
  sm->PlayAmbient("sound_snoring", false, 0.5f);
  SoundManager::PlaySfx("win", 1, "sound", false, 4);  // the persistent voice
  SoundManager::PlaySfx("sound_snoring", 1, "snoring", true, 1);
  SoundManager::PlaySfx("sound_snoring", 1, "sound", true, 2);
  SoundManager::PlaySfx("button_1", 1, "sound", false, 3);
  EXPECT_EQ(Voices(), 3u) << "the persistent voice belongs to no list";
  sm->ClearSounds();
  // The lists are empty straight away, with no frame stepped. The objects are looked up only after
  // the next frame.
  EXPECT_EQ(Voices(), 0u);
  EXPECT_EQ(audio().ActiveVoiceCount(), 2) << "ambient and persistent voice";
  h->Step(1);
  EXPECT_TRUE(audio().IsMusicPlaying());
  EXPECT_TRUE(sm->ambientAudioOut->isPlaying());
  EXPECT_TRUE(sm->dontDestroyAudioOut->isPlaying());
  // The tag sound with the clip sound_snoring gives this name. It was the second-list voice, so
  // outliving a level does not protect it from ClearSounds.
  EXPECT_EQ(qe::FindObject("sound_sound_snoring"), nullptr);
}

TEST_F(SoundTest, MusicAndAmbientEdgeCases) {
  Boot();
  sm->PlayMusic("music", true, 1);
  sm->PlayMusic("Ghost", true, 1);
  EXPECT_FALSE(audio().IsMusicPlaying()) << "an unknown name stops the old music and plays nothing";

  sm->PlayAmbient("sound_snoring", false, 1);
  sm->PlayAmbient("win", false, 1);
  EXPECT_EQ(audio().ClipName(sm->ambientAudioOut->voice), "sound_snoring") << "a second ambient is ignored";
  // The voice loops although the call passed false, so that argument does not turn looping off.
  EXPECT_TRUE(sm->ambientAudioOut->loop);
  // Needed before the next request: while the flag is set, another ambient is ignored.
  sm->StopAmbient();
  EXPECT_FALSE(sm->isAmbientPLay);
  sm->PlayAmbient("Ghost", false, 1);
  EXPECT_TRUE(sm->isAmbientPLay) << "a missing ambient clip still counts as playing";
  EXPECT_FALSE(sm->ambientAudioOut->isPlaying());
}

// A single-mode load replaces the scene, and the incoming scene brings its own manager. The first
// one must stay the instance, with its music running, and the newcomer's object must be gone
// within two frames.
TEST_F(SoundTest, ASecondSoundManagerRemovesItselfAndTheFirstPlaysOn) {
  Boot();
  sm->PlayMusic("music", true, 1);
  ASSERT_TRUE(h->engine().LoadScene("SecondSound", qe::LoadSceneMode::Single));
  h->Step(2);
  EXPECT_EQ(SoundManager::instance.get(), sm);
  EXPECT_EQ(qe::FindObject("SoundManager2"), nullptr);
  EXPECT_NE(qe::FindObject("SoundManager"), nullptr) << "kept alive across the scene change";
  EXPECT_TRUE(audio().IsMusicPlaying());
  EXPECT_EQ(qe::FindObjectsOfType<SoundManager>().size(), 1u);
}

// Both clips of each click come up, at the click's own volume and on its own list.
TEST_F(SoundTest, ClickSoundsPickOneOfTwoClipsAtRandom) {
  // Loads its own scene instead of calling Boot, because GameManager has a click sound of its own
  // and is not in the Sound scene.
  ASSERT_TRUE(h->Load("SoundAndGame"));
  sm = SoundManager::instance.get();
  GameManager* gm = GameManager::instance.get();
  ASSERT_TRUE(sm && gm);
  // With an even choice between two clips, the chance that 20 clicks of one kind miss a clip is 2
  // in 2^20, about two in a million. No frame is stepped, so no voice ends before the lists are
  // counted.
  for (int i = 0; i < 20; ++i) {
    gm->SoundClick();
    SoundManager::Click();
  }
  EXPECT_GT(rec->CountPlays("Button1"), 0);
  EXPECT_GT(rec->CountPlays("Button2"), 0);
  EXPECT_EQ(rec->CountPlays("Button1") + rec->CountPlays("Button2"), 20);
  EXPECT_GT(rec->CountPlays("button_1"), 0);
  EXPECT_GT(rec->CountPlays("button_2"), 0);
  for (const auto& e : rec->EventsOf(qe::AudioEvent::Kind::Play)) {
    // The case of the first letter tells the two kinds apart: Button1 and Button2 come from the
    // game manager, button_1 and button_2 from the sound manager.
    const bool game = e.clip[0] == 'B';
    EXPECT_EQ(e.group, game ? qe::MixerGroup::FX2 : qe::MixerGroup::FXUI) << e.clip;
    // The volume asked for, under the effect groups' own level.
    EXPECT_FLOAT_EQ(e.gain, (game ? 0.3f : 0.5f) * audio().Mixer().ChainGain(e.group)) << e.clip;
  }
  EXPECT_EQ(sm->soundClips_ch2.size(), 20u);
  EXPECT_EQ(sm->soundClips_ch3.size(), 20u);
}

TEST_F(SoundTest, StartUpMusicBeginsAfterItsDelayInGameTime) {
  ASSERT_TRUE(h->Load("SoundWithMusic"));
  // 58 frames are about 0.97 s and 60 are 1 s, so the start is pinned to within two frames of the
  // delay.
  h->Step(58);
  EXPECT_FALSE(audio().IsMusicPlaying());
  h->Step(2);
  EXPECT_TRUE(audio().IsMusicPlaying());
  EXPECT_EQ(audio().MusicName(), "music");
}

// SetUp loads no scene, so there is no instance. The static shortcuts must return without reaching
// the audio device, which would have recorded an event.
TEST_F(SoundTest, ShortcutsDoNothingWithoutASoundManager) {
  ASSERT_EQ(SoundManager::instance.get(), nullptr);
  SoundManager::PlaySfx("Coin");
  SoundManager::PlaySfxAtPoint("Coin", {0, 0});
  SoundManager::StopSfx("snoring");
  SoundManager::StopAllSfx();
  SoundManager::Click();
  EXPECT_EQ(rec->Events().size(), 0u);
}

}  // namespace
