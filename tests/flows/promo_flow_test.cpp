// The studio's other games promoted from a document served on loopback: the win screen's icon
// rotating through its list, the start-up banner from the third start on, the offline panel,
// and every way the document, a picture or the server can be wrong.
#include "flows/promo_support.h"

#include "engine/render/WebPicture.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/WallClock.h"
#include "game/screens/WinMenu.h"
#include "game/services/CrossPromo.h"
#include "game/services/CrossPromoSupport.h"
#include "game/services/CrossPromo_BootUp.h"
#include "game/services/CrossPromo_Icon.h"

namespace {

using namespace promo_test;

const std::string kStore = "https://play.google.com/store/apps/details?id=";

// Fixture for a whole game run against the local server. Serve has to come before Boot, because
// the game may ask for the document while it starts. The win, icon and panel pointers belong to
// the running game, so each Boot looks them up again and they must not be used after game.reset().
class Promo : public ::testing::Test {
 protected:
  void Serve(const Doc& doc = {}) {
    server.SetJson("/doc.json", doc.Text(server));
    // Only a and c get pictures, at paths such as /a_icon.png and /c_landscape.png. Icons are 64
    // by 96 and the two banner shapes 320 by 96.
    for (const char* key : {"a", "c"})
      for (const char* kind : {"icon", "portrait", "landscape"})
        server.SetPicture(std::string("/") + key + "_" + kind + ".png", PictureBytes(kind[0] == 'i' ? 64 : 320, 96, 0xff336699));
  }
  using Ints = std::vector<std::pair<std::string, int>>;
  // The ints are stored counters the run begins with, such as {"bootup_promo", 2}. Passing the
  // same saveDir to a later Boot carries the counters over as a restart would.
  void Boot(Ints ints = {}, std::string saveDir = "", double webTimeout = 5, bool consented = true) {
    Game::Options o;
    o.consented = consented;
    o.ints = std::move(ints);
    o.saveDir = std::move(saveDir);
    o.webTimeout = webTimeout;
    // The new Game is built before the assignment drops the old one, so a test that restarts calls
    // game.reset() first. Otherwise two runs would exist at once, possibly over the same save
    // folder.
    game = std::make_unique<Game>(server, o);
    win = dynamic_cast<WinMenu*>(game->mm->winMenu.get());
    ASSERT_NE(win, nullptr);
    icon = qe::FindObjectOfType<CrossPromo_Icon>(true);
    panel = qe::FindObjectOfType<CrossPromo>(true);
    ASSERT_TRUE(icon && panel);
  }
  // The win screen comes up (its first show, or one more).
  void ShowWin() {
    if (!win->onScene) win->Show();
  }
  // The icon is enabled once more, the win screen staying up.
  void Reenable() {
    // The icon picks its next game when it is enabled, so switching it off for one frame and on
    // again stands for another visit to the win screen.
    icon->gameObject()->SetActive(false);
    game->h->Step(1);
    icon->gameObject()->SetActive(true);
  }
  bool IconShown() { return icon->crossPromo && icon->crossPromo->activeSelf(); }
  // Until the icon shows the game with that store id.
  bool UntilShowing(const std::string& id) {
    // The link is compared as well, because after Reenable the icon may still be up with the
    // previous game.
    return game->Wait([&] { return IconShown() && icon->link == id; });
  }

  // Declared before the game so that it is destroyed after it: a request still under way at the
  // end of a test finds its server alive.
  Server server;
  std::unique_ptr<Game> game;
  WinMenu* win = nullptr;
  CrossPromo_Icon* icon = nullptr;
  CrossPromo* panel = nullptr;
};

TEST_F(Promo, IconRotatesThroughTheListAndSkipsTheGameItself) {
  Serve();
  Boot();
  LogLines log;
  // Set before the win screen enables the icon, since the [CROSSPROMO] lines checked below are
  // written during that first pick.
  icon->verbose = true;
  ShowWin();
  // A, then B (the game itself) is passed over for C, then A again.
  ASSERT_TRUE(UntilShowing("com.studio.a"));
  // The counter holds the next entry to try. It is 2 after A; entry 2 is the game itself, so C at
  // 3 is shown and leaves 4; that is past the end, so the round starts again at A and leaves 2.
  EXPECT_EQ(game->Int("cross_promo_game_count"), 2);
  EXPECT_TRUE(log.Any("[CROSSPROMO] games in promo - 3"));
  EXPECT_TRUE(log.Any("[CROSSPROMO] Curent game to load is a"));
  EXPECT_TRUE(log.Any("[CROSSPROMO] color - ff8800"));
  ASSERT_NE(icon->gameIcon.get(), nullptr);
  EXPECT_FALSE(icon->gameIcon->sprite.empty());
  EXPECT_NEAR(icon->buttonColor->color.r, 1.0f, 1e-3);  // frame colour "ff8800"
  EXPECT_NEAR(icon->outlineColor->color.g, 0x88 / 255.0f, 1e-3);
  Reenable();
  ASSERT_TRUE(UntilShowing("com.studio.c"));
  EXPECT_EQ(game->Int("cross_promo_game_count"), 4);
  Reenable();
  ASSERT_TRUE(UntilShowing("com.studio.a"));
  EXPECT_EQ(game->Int("cross_promo_game_count"), 2);

  // A tap opens the store page with the win screen's referrer.
  game->h->Step(2);
  ASSERT_TRUE(game->h->Tap("Canvas/WinMenu/WinPromo/PromoIcon/Icon/Plate"));
  ASSERT_FALSE(game->platform.openedUrls.empty());
  // The referrer is a single query value, so its own = and & are escaped as %3D and %26.
  // utm_campaign appears twice, first with the game and then with the place of the tap.
  EXPECT_EQ(game->platform.openedUrls.back(),
            kStore + "com.studio.a&referrer=utm_source%3Dcross_promo%26utm_medium%3Dclick%26utm_campaign%3Dquillory"
                     "%26utm_campaign%3Dwin_menu");
}

TEST_F(Promo, AListOfOnlyTheGameItselfShowsNothingAndLeavesTheCounter) {
  Doc d;
  d.iconGames = R"(["x", "quillory"])";
  Serve(d);
  Boot({{"cross_promo_game_count", 0}});
  ShowWin();
  // With nothing to show there is no picture to wait for, so the ignore flag is the sign that the
  // list has been read and given up.
  ASSERT_TRUE(game->Wait([&] { return icon->ignore; }));
  Reenable();
  game->Idle(0.3);
  EXPECT_FALSE(IconShown());
  EXPECT_EQ(game->Int("cross_promo_game_count"), 0);
  // Neither count can be negative, so a sum of 0 means that no icon was fetched for either game.
  EXPECT_EQ(server.Asked("/a_icon.png") + server.Asked("/c_icon.png"), 0);
}

TEST_F(Promo, TimeModeKeepsTheGameUntilTheDelayHasPassed) {
  Serve();
  Boot();
  icon->typeOfAds = TypeOfAds::time;
  ShowWin();
  ASSERT_TRUE(UntilShowing("com.studio.a"));
  // The first step leaves A in place. The second brings the two advances to 61'000'000 in all, and
  // only then does enabling the icon move on to C.
  game->h->clock().Advance(30'000'000);
  Reenable();
  game->Idle(0.3);
  EXPECT_TRUE(IconShown());
  EXPECT_EQ(icon->link, "com.studio.a");
  game->h->clock().Advance(31'000'000);
  Reenable();
  ASSERT_TRUE(UntilShowing("com.studio.c"));
}

TEST_F(Promo, AfterTheTutorialTheIconWaitsForStageOneLevelEight) {
  Serve();
  Boot();
  icon->isShowAfterTutorial = true;
  // Stage and level are set before the win screen comes up, because the icon and the panel apply
  // the rule when they are enabled. Level 7 is the last one that still hides them, and 8 the first
  // that shows the icon.
  game->gm->currentStage = 1;
  game->gm->currentLevel = 7;
  ShowWin();
  game->Idle(0.5);
  EXPECT_FALSE(IconShown());
  EXPECT_FALSE(panel->crossPromo->activeSelf());  // the offline panel keeps the same rule
  game->gm->currentLevel = 8;
  Reenable();
  ASSERT_TRUE(UntilShowing("com.studio.a"));
}

TEST_F(Promo, OfflinePanelPassesOverTheGameItself) {
  Serve();
  Boot({{"cross_promo_game", 2}});
  // Own game last, the counter on it: the first entry is shown.
  panel->skipGameID = 2;
  game->gm->currentStage = 2;
  ShowWin();
  game->h->Step(1);
  EXPECT_EQ(panel->link, panel->games[0].id_android);
  EXPECT_EQ(panel->gameName_text->text, panel->games[0].name);
  // Traced: the counter starts at 2, which is the skipped entry, so it wraps to 0, shows games[0]
  // and stores 1 as the next entry.
  EXPECT_EQ(game->Int("cross_promo_game"), 1);
  EXPECT_TRUE(panel->crossPromo->activeSelf());
  ASSERT_TRUE(game->h->Tap("Canvas/WinMenu/WinPromo/PromoPanel/Panel/Plate"));
  ASSERT_FALSE(game->platform.openedUrls.empty());
  EXPECT_EQ(game->platform.openedUrls.back(),
            kStore + panel->games[0].id_android +
                "&referrer=utm_source%3Dcross_promo%26utm_medium%3Dclick%26utm_campaign%3Dquillory%26utm_campaign%3Dwin_menu");
  // The shipped panel: its own game (entry 0) is skipped on the way round.
  panel->skipGameID = 0;
  // The counter stands at 1 here, so the round goes 1, 2, then past the skipped 0 to 1 and 2
  // again. The link is read with no frame stepped between, so the panel has to choose at the
  // moment it is enabled.
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    panel->gameObject()->SetActive(false);
    panel->gameObject()->SetActive(true);
    shown.push_back(panel->link);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{panel->games[1].id_android, panel->games[2].id_android,
                                              panel->games[1].id_android, panel->games[2].id_android}));
}

// ---- The start-up banner ----

TEST_F(Promo, BannerCountsStartsAndComesOnTheThird) {
  Serve();
  // One save folder serves all four starts; the counters and the consent answer pass from one
  // start to the next through it.
  test_support::TempFolder dir("promo-boot");
  // The first start asks for consent (showing the dialog sets the count back to 0) and is the
  // first one counted; the second start counts 2.
  Boot({}, dir.path(), 5, false);
  ASSERT_NE(game->h->Find("Canvas/GDPRMenu"), nullptr) << "no consent dialog over the first start";
  ASSERT_TRUE(game->h->Tap("Canvas/GDPRMenu/Panel/Ok"));
  game->Idle(0.3);
  EXPECT_EQ(game->Int("gdpr"), 1);
  EXPECT_EQ(game->Int("bootup_promo"), 1);
  game.reset();
  Boot({}, dir.path(), 5, false);
  // This start also runs with consented false, so it is the gdpr value saved by the first start
  // that keeps the dialog away.
  EXPECT_EQ(game->h->Find("Canvas/GDPRMenu"), nullptr);
  game->Idle(0.3);
  EXPECT_EQ(game->Int("bootup_promo"), 2);
  game.reset();
  // The server outlives each game, so these counts cover both starts: before the banner is due,
  // not even the document is asked for.
  EXPECT_EQ(server.Asked("/doc.json"), 0);
  EXPECT_EQ(server.Asked("/a_portrait.png"), 0);

  // The third start shows the banner.
  Boot({}, dir.path());
  auto* boot = qe::FindObjectOfType<CrossPromo_BootUp>(true);
  ASSERT_NE(boot, nullptr);
  ASSERT_TRUE(game->Wait([&] { return boot->crossPromo->activeSelf(); }));
  // The count stays at 2 once the banner is due, which is why the fourth start below shows one
  // too.
  EXPECT_EQ(game->Int("bootup_promo"), 2);
  EXPECT_EQ(server.Asked("/a_portrait.png"), 1);  // the portrait picture of the first game
  EXPECT_EQ(boot->link, "com.studio.a");
  EXPECT_EQ(game->Int("big_promo_game_count"), 2);
  EXPECT_FALSE(boot->icon->sprite.empty());
  // A tap on its close button hides it for this start.
  game->h->Step(1);
  ASSERT_TRUE(game->h->Tap("Canvas/CrossPromoBootUp/Banner/Close"));
  game->h->Step(2);
  EXPECT_FALSE(boot->crossPromo->activeSelf());
  game.reset();

  // The fourth start goes on with the next game; a tap on the picture opens its store page.
  Boot({}, dir.path());
  boot = qe::FindObjectOfType<CrossPromo_BootUp>(true);
  ASSERT_TRUE(game->Wait([&] { return boot->crossPromo->activeSelf(); }));
  EXPECT_EQ(boot->link, "com.studio.c");
  game->h->Step(1);
  ASSERT_TRUE(game->h->Tap("Canvas/CrossPromoBootUp/Banner/Picture"));
  ASSERT_FALSE(game->platform.openedUrls.empty());
  EXPECT_EQ(game->platform.openedUrls.back(),
            kStore + "com.studio.c&referrer=utm_source%3Dbootup%26utm_medium%3Dclick%26utm_campaign%3Dquillory%26utm_campaign%3Dbootup");
  // Following the link closes the banner as well, without a tap on Close.
  EXPECT_FALSE(boot->crossPromo->activeSelf());
  game.reset();  // before its save folder goes
}

TEST_F(Promo, BannerOfTheStudioListTurnsOnlyItsOwnCounter) {
  Doc d;
  d.bootEnable = "2";  // a number works as well as a text
  Serve(d);
  // The stored 2 makes this single start one with a banner. The 3 is a marker: it must come
  // through unchanged, since the studio list keeps its place in main_promo_game_count.
  Boot({{"bootup_promo", 2}, {"big_promo_game_count", 3}});
  auto* boot = qe::FindObjectOfType<CrossPromo_BootUp>(true);
  ASSERT_TRUE(game->Wait([&] { return boot->crossPromo->activeSelf(); }));
  EXPECT_EQ(boot->link, "com.studio.c");  // first of the studio list
  EXPECT_EQ(game->Int("main_promo_game_count"), 2);
  EXPECT_EQ(game->Int("big_promo_game_count"), 3);
}

// ---- Bad input: the promotion stays hidden, one line names what was wrong, play goes on ----

struct BadCase {
  // Also the suffix of the test's name, so it has to be unique and made of letters and digits
  // only.
  const char* name;
  std::function<void(Server&, Doc&)> setUp;  // after the good document and pictures are served
  std::string logged;                        // part of the error line
};

// Lets GoogleTest print the case by its name instead of as raw bytes. It is found through the
// type, so it must stay in the same namespace as BadCase.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadPromo : public Promo, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadPromo, IconAndBannerStayHidden) {
  const BadCase& c = GetParam();
  Doc d;
  Serve(d);
  // Runs after Serve so that it replaces good replies, and before Boot so that the game never sees
  // them.
  c.setUp(server, d);
  LogLines log;
  // The count of 2 makes the banner due at once, so one run tries both icon and banner. The web
  // timeout of 1 is shorter than the 1.3 idled below, which leaves time for a stalled request to
  // fail and be logged.
  Boot({{"bootup_promo", 2}}, "", 1);
  auto* boot = qe::FindObjectOfType<CrossPromo_BootUp>(true);
  ShowWin();
  game->Idle(1.3);
  EXPECT_FALSE(IconShown());
  EXPECT_FALSE(boot->crossPromo->activeSelf());
  EXPECT_FALSE(icon->gameIcon->sprite.name.find("null") != std::string::npos);
  // At least one rather than exactly one, because the icon and the banner can each report the same
  // fault.
  EXPECT_GE(log.Errors(c.logged), 1) << c.logged;
  // The game plays on.
  const int64_t before = game->h->engine().clocks().frame;
  game->h->Step(5);
  EXPECT_EQ(game->h->engine().clocks().frame, before + 5);
}

// Changing a Doc does not touch what is already served; a case has to render it again with this
// and set the result.
std::string Doc2(Server& s, const Doc& d) { return d.Text(s); }

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPromo,
    ::testing::Values(
        BadCase{"NotJson", [](Server& s, Doc&) { s.SetJson("/doc.json", "{\"quillory\": [1, 2"); }, "doc.json"},
        BadCase{"NotAnObject", [](Server& s, Doc&) { s.SetJson("/doc.json", "[1, 2, 3]"); }, "doc.json"},
        BadCase{"MembersMissing", [](Server& s, Doc&) { s.SetJson("/doc.json", R"({"quillory": {"android": {}}})"); }, "cross_promo/enable"},
        BadCase{"ListTooShort",
                [](Server& s, Doc& d) {
                  // Icon and banner read separate lists, so both are cut. The first entry is not
                  // counted as a game, so a list of one is as empty as a list of none.
                  d.iconGames = R"(["x"])";
                  d.bootGames = R"([])";
                  s.SetJson("/doc.json", Doc2(s, d));
                },
                "no game to show"},
        BadCase{"KeyOfNoGame",
                [](Server& s, Doc& d) {
                  // One list names a key the document lacks, the other holds a number where a key
                  // belongs. The expected text matches the icon's entry.
                  d.iconGames = R"(["x", "nobody"])";
                  d.bootGames = R"(["x", 7])";
                  s.SetJson("/doc.json", Doc2(s, d));
                },
                "nobody"},
        BadCase{"PictureNotHttps",
                [](Server& s, Doc& d) {
                  std::string t = Doc2(s, d);
                  // Ends because the replacement does not contain the address searched for. The
                  // document stays well formed, and only the picture addresses become plain http
                  // on another host.
                  for (std::string from = s.Url("/"); t.find(from) != std::string::npos;)
                    t.replace(t.find(from), from.size(), "http://pictures.example.org/");
                  s.SetJson("/doc.json", t);
                },
                "pictures.example.org"},
        BadCase{"StoreIdOfOtherCharacters",
                [](Server& s, Doc& d) {
                  std::string t = Doc2(s, d);
                  // Turns com.studio.a into "../x;rm a", whose slash, semicolon and space have no
                  // place in a store id.
                  for (std::string from = "com.studio."; t.find(from) != std::string::npos;)
                    t.replace(t.find(from), from.size(), "../x;rm ");
                  s.SetJson("/doc.json", t);
                },
                "no usable"},
        BadCase{"PictureTruncated",
                [](Server& s, Doc&) {
                  const std::string p = PictureBytes(64, 96, 0xff336699);
                  // Breaking a is enough, since both rotations begin with it. The pictures of c
                  // stay good, so the case also shows that a failed picture is not replaced by the
                  // next game's.
                  for (const char* k : {"/a_icon.png", "/a_portrait.png"}) s.SetPicture(k, p.substr(0, p.size() / 2));
                },
                "cut short"},
        BadCase{"JpegTruncated",
                [](Server& s, Doc&) {
                  const std::string p = PictureBytes(64, 96, 0xff336699, true);
                  // Only the last 40 bytes go, so the size at the front can still be read and the
                  // fault shows up in the picture data.
                  for (const char* k : {"/a_icon.png", "/a_portrait.png"}) s.SetPicture(k, p.substr(0, p.size() - 40), "image/jpeg");
                },
                "cut short"},
        BadCase{"NotAPicture",
                [](Server& s, Doc&) {
                  for (const char* k : {"/a_icon.png", "/a_portrait.png"}) s.SetPicture(k, "<html>hello</html>", "text/html");
                },
                "not a PNG or JPEG"},
        BadCase{"PictureTooWide",
                [](Server& s, Doc&) {
                  // One pixel over the limit of 4096, and only 2 high so that the file stays
                  // small.
                  const std::string p = PictureBytes(4097, 2, 0xff336699);
                  for (const char* k : {"/a_icon.png", "/a_portrait.png"}) s.SetPicture(k, p);
                },
                "over 4096"},
        BadCase{"PictureTooManyBytes",
                [](Server& s, Doc&) {
                  std::string p = PictureBytes(8, 8, 0xff336699);
                  // The small picture in front is valid, so the length alone is wrong: the padding
                  // fills the whole allowance and the picture's own bytes go over it.
                  p += std::string(qe::WebPicture::kMaxBytes, '\0');
                  for (const char* k : {"/a_icon.png", "/a_portrait.png"}) s.SetPicture(k, p);
                },
                "a_icon.png"},
        BadCase{"PictureMissing",
                [](Server& s, Doc&) {
                  for (const char* k : {"/a_icon.png", "/a_portrait.png"}) {
                    Reply r;
                    r.status = 500;
                    s.Set(k, r);
                  }
                },
                "a_icon.png"},
        BadCase{"ServerStalls",
                [](Server& s, Doc& d) {
                  Reply r;
                  r.body = Doc2(s, d);
                  // The reply itself is good but arrives after 1.8 seconds, beyond the timeout of
                  // 1 that the test boots with.
                  r.delayMillis = 1800;
                  s.Set("/doc.json", r);
                },
                "doc.json"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST_F(Promo, AFrameColourThatDoesNotParseLeavesTheTints) {
  Doc d;
  // The z is no hex digit. Unlike the bad cases above, a wrong colour does not hide the promotion:
  // the game is still shown, in the tints it had.
  d.colourA = "12345z";
  Serve(d);
  Boot();
  // Copied before the win screen enables the icon, as a colour that did parse would be applied
  // from then on.
  const qe::Color before = icon->buttonColor->color;
  ShowWin();
  ASSERT_TRUE(UntilShowing("com.studio.a"));
  EXPECT_EQ(icon->buttonColor->color.r, before.r);
  EXPECT_EQ(icon->outlineColor->color.b, before.b);
}

TEST(PromoRules, ColoursAndStoreIds) {
  using CrossPromoSupport::IsStoreId;
  using CrossPromoSupport::ParseHtmlColor;
  // Accepted are a # followed by 3, 6 or 8 hex digits.
  EXPECT_TRUE(ParseHtmlColor("#ff8800"));
  EXPECT_TRUE(ParseHtmlColor("#F80"));
  EXPECT_TRUE(ParseHtmlColor("#ff880080"));
  // In order: no digits, seven digits, a letter beyond f, no #, a trailing space, and a word in
  // place of digits.
  for (const char* bad : {"#", "#ff88800", "#gg8800", "ff8800", "#ff8800 ", "#null"})
    EXPECT_FALSE(ParseHtmlColor(bad)) << bad;
  EXPECT_TRUE(IsStoreId("com.studio.game_2"));
  // The id is put straight into the store address, so characters that would alter it, such as / &
  // % or a line break, are refused.
  for (const char* bad : {"", "com/studio", "a&b", "a b", "a%2F", "../x", "a\nb"}) EXPECT_FALSE(IsStoreId(bad)) << bad;
}

TEST(PromoRules, PictureHeadersAreReadBeforeDecoding) {
  // A small file that claims an enormous picture is refused without allocating it.
  std::string png = PictureBytes(4, 4, 0xffffffff);
  ASSERT_GT(png.size(), 24u);
  // A PNG holds its width in bytes 16 to 19, highest byte first, so 00 01 00 00 reads as 65536.
  // The expected message is about size, so the check has to come before the picture data is
  // decoded.
  png[16] = 0x00, png[17] = 0x01, png[18] = 0x00, png[19] = 0x00;  // 65536 wide
  std::string why;
  EXPECT_EQ(qe::WebPicture::Decode(png, &why), nullptr);
  EXPECT_NE(why.find("over 4096"), std::string::npos) << why;
  const std::string jpeg = PictureBytes(40, 30, 0xff00ff00, true);
  int w = 0, h = 0;
  ASSERT_TRUE(qe::WebPicture::ReadSize(jpeg, &w, &h, nullptr));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  SDL_Surface* s = qe::WebPicture::Decode(jpeg, &why);
  ASSERT_NE(s, nullptr) << why;
  // Decode hands the surface over to its caller, who has to free it.
  SDL_FreeSurface(s);
}

}  // namespace
