#include "game/screens/AskMenu.h"

#include "game/progress/Progress.h"
#include "game/screens/DialogSteps.h"
#include "game/screens/MenuManager.h"
#include "game/screens/NavSupport.h"
#include "game/screens/Shutter.h"

void AskMenu::Show() {
  Menu::Show();
  dialog::MoveIn();
}

void AskMenu::BT_Close() { dialog::Close(*this); }

void AskMenu::BT_Ok() {
  dialog::StartClosing(*this);
  nav::HideScreen(&MenuManager::settingsMenu);
  dialog::Click();
  // The shutter outlives this dialog's closing animation; the callback must not need it.
  nav::CloseCurtain([] {
    if (MenuManager* mm = MenuManager::instance.get())
      for (const auto& [name, screen] : mm->screens)
        if (name == "AskMenu")
          if (auto* ask = dynamic_cast<AskMenu*>(screen.get())) {
            ask->ClearProgress();
            return;
          }
    Progress::Clear();
    nav::OpenCurtain(0);
  });
  dialog::MoveOut();
}

void AskMenu::ClearProgress() {
  // DeleteAll and the fresh defaults go to the store in this frame's one transaction.
  Progress::Clear();
  nav::OpenCurtain(0);
}

void AskMenu::Describe(qe::Reflect<AskMenu> r) {
  QE_FIELD(r, description);
  QE_METHOD(r, BT_Close);
  QE_METHOD(r, BT_Ok);
  QE_METHOD(r, ClearProgress);
}
