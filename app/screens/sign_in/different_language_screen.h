// "Sprache wählen": after a sign-in on a system whose language is not German, the student picks
// the language of the theory exam (and with it the program's) before the data is loaded.
#pragma once

#include <gtkmm/box.h>

#include "platform/async/main_context.h"
#include "platform/async/subscription.h"

namespace provider {
class ApiProvider;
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
  void _choose(std::string languageId);

  provider::ApiProvider& _provider;
  bool _firstShowing;
  bool _wide = false;
  bool _loading = false;
  Gtk::Widget* _content = nullptr;
  async::Subscription _providerListener;
  async::Subscription _localeListener;
  async::Liveness _liveness;
};

}  // namespace sign_in
