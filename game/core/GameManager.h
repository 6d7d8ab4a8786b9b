#pragma once
// The central singleton: what is being played (stage, level, daily puzzle), every level
// transition behind the shutter, the restart counter behind the skip offer, the gifts "skip"
// and "star", the back key's quit dialog and the click sound of every button.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Routine.h"
#include "engine/ui/Canvas.h"
#include "game/economy/EconomyTables.h"

class GameManager : public qe::Component {
 public:
  enum class TypeOfGame : int32_t { Puzzle = 0, Level = 1 };

  static qe::Ref<GameManager> instance;
  // Set by the program for --tablet: every game manager created then takes debugTablet.
  static inline bool tabletFromCommandLine = false;

  // ---- Run state
  int32_t currentStage = 0;
  int32_t currentLevel = 0;
  int32_t currentPuzzle = 0;
  TypeOfGame levelType = TypeOfGame::Level;
  bool inLevel = false;
  int32_t countOfRestarts = 0;
  qe::Scene activeScene;
  float timeScale = 1;
  float timescale_game = 1;
  int32_t countExtraStar = 0;
  bool rateLater = false;
  int32_t countSessions = 0;
  int32_t countPassedLevels = 0;
  float currDiscount = 0;
  bool showed = false;
  // Device class (phone unless the platform says tablet)
  bool isSmartphone = false;
  float tabletCoefCamera = 0;
  float tabletCoefWidth = 800;

  // ---- Authored with the menu scene
  int32_t countOfRestrtsBeforeSkip = 3;
  int32_t countOfPuzzles = 0;
  int32_t countOfStages = 6;
  std::vector<int32_t> starsForOpenStage;
  bool debugMode = false;
  bool debugTablet = false;
  qe::Ref<qe::CanvasScaler> mainCanvas;
  std::string version = "0.0.1";
  int32_t spinPrice = 0;
  int32_t giftCoins = 0;
  int32_t giftEmpty_0 = 0, giftEmpty_1 = 0, giftEmpty_2 = 0, giftEmpty_3 = 0, giftEmpty_4 = 0, giftEmpty_5 = 0;
  qe::ObjRef crossPromo;
  std::vector<qe::SpriteRef> stageImages;
  std::vector<WheelSlotsMap::WheelSlot> wheelSlots;
  std::vector<ProgressSlotMap::ProgressSlot> progressSlots;
  std::vector<TrailsMap::Trail> trails;  // the skins; entry 0 is "no trail"
  std::vector<ADSCoinsMap::ADSCoins> adsCoins;
  // Pictures of the reward pop-ups; `star` is the one AddOneStar shows.
  qe::SpriteRef star, coins, bigCoins, spinWincoins, spin, trail;

  void Awake() override;
  void Start() override;
  void Update() override;

  // The scene of the level or puzzle being played ("Level_2_13", "Puzzle_4").
  std::string LevelSceneName() const;
  // "2_13" for a level, "Puzzle_4" for a puzzle: the name analytics sees.
  std::string AnalyticsLevelName() const;

  void LoadLevel(int32_t level);
  void LoadPuzzle(int32_t level);
  void t_Load();
  void RestartLevel();
  void t_RestartLevel();
  void NextLevel();
  void t_NextLevel();
  void ExitLevel();
  void t_ExitLevel();
  void ResetCountOfRestarts() { countOfRestarts = -1; }
  void SetActiveScene();
  bool shouldShowSkipLevel() const;
  void SkipLevel();
  void AddOneStar();
  // Rewarded-advertisement gifts of the economy (the gift table binds them by name).
  void AdsSpin();
  void AdsGrabRewardCoins();
  void AdsGrabRewardTrail();
  void AdsGrabRewardSpin();
  void AdsCoins(int32_t id);
  void AdsSkin(int32_t id);
  void AdsDiscount();
  void HalfMenu_Show();
  void HalfMenu_Hide();
  void DailyPuzzleIsReady();
  void SoundClick();
  void ShowCrossPromo() { showed = true; }
  void DeductEnergy() {}

  void DetectDevice();
  static float DeviceDiagonalSizeInInches();

  qe::Routine CheckIfUnloaded(qe::AsyncOperation operation);

  static void Describe(qe::Reflect<GameManager> r);

 private:
  // A level scene that is missing or faulty: back to a working screen, nothing stranded.
  void LevelLoadFailed(const std::string& scene);
  bool registered_ = false;
};
