#pragma once
// The one place that leaves the game for an outside address: social pages, the store pages of
// this game and of the studio's other games, the web site, terms and privacy, the feedback
// e-mail. Every address is read from `config/links.json`; an address whose scheme is not
// http, https, mailto or the configured store scheme is refused (cross-promotion hands in
// addresses from a downloaded document).
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"

class LinksManager : public qe::Component {
 public:
  static qe::Ref<LinksManager> instance;

  std::string idGame_iOS, idGame_android, idGame_amazon;
  std::string moreGames;
  qe::EventList onFacebookEvent, onTwitterEvent, onMoreGamesEvent;
  std::string urlFacebook, urlTwitter, android_urlMoreGames, iOS_urlMoreGames, urlSite, urlPrivacy;
  // Addresses the operations use without a field of their own.
  std::string urlTerms, urlPrivacyPolicy, storePagePrefix, storeScheme, androidWebPrefix, iosWebPrefix;
  std::string feedbackEmail;

  void Awake() override;

  void Facebook();
  void Twitter();
  void MoreGames();
  void Site();
  void RateIt();
  void Link_Android();
  void Link_iOS();
  void TermsConditions();
  void PrivacyPolicy();
  void OpenLink(std::string str);
  void SendEmail();

  // Hands `url` to the platform when its scheme is allowed; false (one log line) otherwise.
  bool Open(const std::string& url) const;
  bool SchemeAllowed(std::string_view url) const;
  // Form encoding (space as "+"), then every "+" as "%20", so mail programs show spaces.
  static std::string MailEscape(std::string_view text);
  std::string FeedbackMailto() const;

  static void Describe(qe::Reflect<LinksManager> r);

 private:
  void LoadSettings();
};
