// The screen shown when the server asks for a newer build: a card with the news and one button
// to the download page. No way back: the program stays here until it is closed.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "flavors/flavor.h"
#include "ui/widgets/simple_card.h"

namespace update {

// The maker's web address followed by "/dl".
std::string downloadPageUrl();
// The explanation of the card for a flavour, in the current language.
std::string updateExplanation(flavors::Flavor flavor);

// Opens an address in the system's web browser; its result is ignored. Tests replace it.
using UrlLauncher = std::function<void(const std::string& url)>;
void setUrlLauncher(UrlLauncher launcher);

class UpdateCard : public ui::SimpleCard {
 public:
  UpdateCard();
};

class UpdateAppScreen : public Gtk::Box {
 public:
  static constexpr int kEntranceMs = 600;

  // `playEntrance`: fade the card in once, on the first showing.
  explicit UpdateAppScreen(bool playEntrance);

  bool entrancePending() const { return _playEntrance; }

 protected:
  void on_map() override;

 private:
  bool _playEntrance;
  Gtk::Widget* _card = nullptr;
  gint64 _entranceStart = 0;
};

// The page of the route updateApp.
void registerUpdateAppPage();

}  // namespace update
