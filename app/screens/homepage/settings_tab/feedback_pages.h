// The feedback pieces: the chooser of what to rate, the rating dialog every choice opens, and
// the full page of app feedback with improvement options. Every rating is its own request; each
// dialog and the page also record on the server that the feedback prompt appeared.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "screens/homepage/settings_tab/settings_rules.h"

namespace ui {
class SimpleTextField;
}

namespace homepage::settings_tab {

// The rating dialog's content: a title, five stars (five at first), a note field, "Abbrechen"
// and "Absenden". "Absenden" closes the dialog and hands the result on without waiting for
// what `onSubmit` starts.
class FeedbackDialog : public Gtk::Box {
 public:
  FeedbackDialog(provider::ApiProvider& provider, std::string title, std::function<void(FeedbackDialogResult)> onSubmit);
  int rating() const { return _rating; }
  void setRating(int rating);
  void submit();

 private:
  void _buildStars();
  std::function<void(FeedbackDialogResult)> _onSubmit;
  int _rating = 5;
  Gtk::Box _stars{Gtk::ORIENTATION_HORIZONTAL, 0};
  ui::SimpleTextField* _note = nullptr;
  async::Liveness _liveness;
};

// Opens the rating dialog `title` over the window of `context`.
void showFeedbackDialog(Gtk::Widget& context, provider::ApiProvider& provider, const std::string& title,
                        std::function<void(FeedbackDialogResult)> onSubmit);
// The app's rating: the review prompt after a top rating without a note, then the POST.
void showAppFeedbackDialog(Gtk::Widget& context, provider::ApiProvider& provider);
// The "Feedback" entry: the chooser when school or lesson feedback is on, else the app dialog.
void startFeedback(Gtk::Widget& context, provider::ApiProvider& provider);

class FeedbackScreen : public Gtk::Box {
 public:
  explicit FeedbackScreen(provider::ApiProvider& provider);
  void toggleOption(const std::string& key);
  void setRating(int rating);
  const std::vector<std::string>& chosen() const { return _chosen; }
  void send();

 protected:
  void on_map() override;

 private:
  void _rebuild();
  provider::ApiProvider& _provider;
  int _rating = 5;
  std::vector<std::string> _chosen;
  records::List<models::V2FeedbackOption> _options;
  bool _announced = false;
  Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box* _badges = nullptr;
  Gtk::Box* _starRow = nullptr;
  ui::SimpleTextField* _note = nullptr;
  async::Liveness _liveness;
};

Gtk::Widget* makeFeedbackScreen(provider::ApiProvider& provider);

}  // namespace homepage::settings_tab
