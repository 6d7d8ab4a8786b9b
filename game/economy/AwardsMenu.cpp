/*
 * Presents the social manager's achievement list: the menu sums it up, and each tile shows the one
 * entry its object name points to. Tiles read their entry when enabled, so one unlocked while a
 * tile is visible appears at the next enabling. The "newItem" preference ties the screen to its
 * badge: opening the menu writes 0, and BT_Award lights the badge while the value is above 0.
 */
#include "game/economy/AwardsMenu.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/store/PlayerPrefs.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/localisation/LocalisationManager.h"
#include "game/progress/Progress.h"
#include "game/services/SocialManager.h"

void AwardsMenu::Show() {
  Menu::Show();
  qe::PlayerPrefs::SetInt("newItem", 0);
  ManualUpdate();
  SoundManager::PlaySfx("MoveIn", 0.3f, "sound", false, 2);
}

void AwardsMenu::ManualUpdate() {
  qe::Text* t = bestScore.get();
  if (!t) return;
  // Without a social manager both stay 0 and the line reads 0/0; otherwise each open entry adds
  // one to earned.
  int earned = 0, all = 0;
  if (SocialManager* s = SocialManager::instance.get()) {
    all = int(s->achievements.size());
    for (const auto& e : s->achievements) earned += e.isOpen;
  }
  t->font = LocalisationManager::CurrentFont();
  t->text = LocalisationManager::GetValue("awards_stars") + " " + std::to_string(Progress::TotalStars(0)) + "    " +
            LocalisationManager::GetValue("awards_earned") + " " + std::to_string(earned) + "/" + std::to_string(all);
}

void AwardsMenu::BT_Close() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
  SoundManager::PlaySfx("MoveOut", 0.5f, "sound", false, 2);
  // Hiding at once would cut the closing clip short, so the direct Hide is only for a menu without
  // an animator. State 1 means closing here, whereas in the award pop-up it means shown.
  if (qe::Animator* a = ani.get())
    a->SetInteger("state", 1);  // its closing clip ends in a_Hide
  else
    Menu::Hide();
}

void AwardsMenu::Describe(qe::Reflect<AwardsMenu> r) {
  QE_FIELD(r, bestScore);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, ManualUpdate);
}

void AwardInMenu::Awake() {
  std::string digits;
  // Digits are joined wherever they stand in the name: "Award (12)" gives 12, and "Row2_Tile5"
  // would give 25. A name without digits leaves the number at 0.
  for (char c : gameObject()->name)
    if (c >= '0' && c <= '9') digits += c;
  numberOfLevel = 0;
  for (char c : digits) {
    // Tested before the multiplication, so the number never passes 1,000,009 and cannot overflow
    // 32 bits.
    if (numberOfLevel > 100000) break;  // a name with a long run of digits names no tile
    numberOfLevel = numberOfLevel * 10 + (c - '0');
  }
}

void AwardInMenu::OnEnable() {
  SocialManager* social = SocialManager::instance.get();
  const SocialManager::AchievementEntry* e = social ? social->getAchievementByNumber(numberOfLevel) : nullptr;
  // A tile without an entry keeps its authored look. The warning is given only when a social
  // manager exists, since without one every tile would log it.
  if (!e) {
    if (social)
      qe::Log::Warn("Awards: tile " + gameObject()->name + " names achievement " + std::to_string(numberOfLevel) +
                       " of " + std::to_string(social->achievements.size()) + "; skipped");
    return;
  }
  if (qe::Image* lock = awardIcon_Lock.get()) lock->gameObject()->SetActive(!e->isOpen);
  if (qe::Image* frame = icon_colour.get())
    frame->color = e->isOpen ? qe::Color{active_r, active_g, active_b, active_a}
                             : qe::Color{inactive_r, inactive_g, inactive_b, inactive_a};
  // With localisation on, the entry's names are keys to look up and the current language's font is
  // set; otherwise the plain texts are shown in the font the tile already has.
  const bool localised = social->isLocalised;
  const std::string font = LocalisationManager::CurrentFont();
  if (qe::Text* t = name.get()) {
    if (localised) t->font = font;
    t->text = localised ? LocalisationManager::GetValue(e->localised_Name) : e->localName;
  }
  if (qe::Text* t = description.get()) {
    if (localised) t->font = font;
    t->text = localised ? LocalisationManager::GetValue(e->localised_Description) : e->localDescription;
  }
  if (qe::Image* i = awardIcon.get()) i->sprite = e->localImage;
}

void AwardInMenu::Describe(qe::Reflect<AwardInMenu> r) {
  QE_FIELD(r, name);
  QE_FIELD(r, description);
  QE_FIELD(r, awardIcon);
  QE_FIELD(r, awardIcon_Lock);
  QE_FIELD(r, icon_colour);
  QE_FIELD(r, active_r);
  QE_FIELD(r, active_g);
  QE_FIELD(r, active_b);
  QE_FIELD(r, active_a);
  QE_FIELD(r, inactive_r);
  QE_FIELD(r, inactive_g);
  QE_FIELD(r, inactive_b);
  QE_FIELD(r, inactive_a);
}

void AwardsButton::Update() {
  SocialManager* s = SocialManager::instance.get();
  // A missing manager or platform counts as signed out, which brings up the sign-in button.
  const bool signedIn = s && s->platform() && s->platform()->IsAuthenticated();
  if (qe::GameObject* a = awards.get())
    if (a->activeSelf() != signedIn) a->SetActive(signedIn);
  // The mirror image of the test above: equal states mean this button is wrong, because the two
  // must be opposites.
  if (qe::GameObject* b = signIn.get())
    if (b->activeSelf() == signedIn) b->SetActive(!signedIn);
}

void AwardsButton::Describe(qe::Reflect<AwardsButton> r) {
  QE_FIELD(r, signIn);
  QE_FIELD(r, awards);
}

void BT_Award::Update() {
  qe::GameObject* badge = newItem.get();
  const bool on = qe::PlayerPrefs::GetInt("newItem") > 0;
  // Runs each frame, so the object is touched only when its state differs from the wanted one.
  if (badge && badge->activeSelf() != on) badge->SetActive(on);
}

void BT_Award::Describe(qe::Reflect<BT_Award> r) { QE_FIELD(r, newItem); }
