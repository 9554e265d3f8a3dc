// "Sprache wählen": after a sign-in on a system whose language is not German, the student picks
// the language of the theory exam (and with it the program's) before the data is loaded.
#pragma once

#include <gtkmm/box.h>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"

namespace provider {
class ApiProvider;
}

namespace homepage::settings_tab {
class LanguageSettingsContent;
}

namespace sign_in {

// The content is this wide when the student's active exam models include model 55.
int differentLanguageMaxWidth(bool hasExamModel55);

class DifferentLanguageScreen : public Gtk::Box {
 public:
  DifferentLanguageScreen(provider::ApiProvider& provider, bool firstShowing);
  ~DifferentLanguageScreen() override;

 private:
  void _build();

  provider::ApiProvider& _provider;
  bool _firstShowing;
  bool _wide = false;
  Gtk::Widget* _content = nullptr;
  // The compact language choice, kept across rebuilds of the frame so its one-change-at-a-time
  // guard holds while the program's language switches.
  homepage::settings_tab::LanguageSettingsContent* _languages = nullptr;
  async::Subscription _localeListener;
  async::Liveness _liveness;
};

}  // namespace sign_in
