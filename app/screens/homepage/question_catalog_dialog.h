// The home page's question-catalogue dialog: while a catalogue offers more than one version, the
// student chooses the one to learn with (the compact catalogue settings). It opens by itself
// once per state of the catalogues: new catalogues or versions show it again.
#pragma once

#include <gtkmm/box.h>

#include <functional>

#include "platform/async/task.h"

namespace provider {
class ApiProvider;
}

namespace homepage {

class QuestionCatalogDialog : public Gtk::Box {
 public:
  explicit QuestionCatalogDialog(provider::ApiProvider& provider);
};

// Shows the dialog over the window of `context` and completes when it closed; false when
// `context` stands in no window with an overlay host.
async::Task<bool> showQuestionCatalogDialog(Gtk::Widget& context, provider::ApiProvider& provider);

// Opens the dialog when the student can choose a catalogue version and has not seen it for the
// catalogues as they are now. `context` gives the page to show it over, or null once it went.
async::Task<void> showQuestionCatalogDialogIfNew(std::function<Gtk::Widget*()> context, provider::ApiProvider* provider);

}  // namespace homepage
