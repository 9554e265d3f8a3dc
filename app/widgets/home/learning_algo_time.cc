/*
 * Shows the forgetting days of the algorithm's last compartment as a framed, centred line, built
 * by a state view that watches the provider. learningAlgoTimeText() supplies the number, here and
 * to callers that want only the text.
 */
#include "widgets/home/learning_algo_time.h"

#include <gtkmm/cssprovider.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>

#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "provider/api/api_provider.h"

namespace home {

std::string learningAlgoTimeText(const provider::ApiProvider& provider) {
  const auto& student = provider.student;
  if (!student || !student->drivingSchool || !student->drivingSchool->learningAlgorithm) return "";
  const auto& compartments = student->drivingSchool->learningAlgorithm->compartments;
  // The last compartment is the last in list order: with days of 3, 7 and 30 the text is "30". The
  // test for an empty list has to come first, as back() on one is undefined.
  if (compartments.empty() || !compartments.back()->forgettingDays) return "";
  return std::to_string(*compartments.back()->forgettingDays);
}

LearningAlgoTime::LearningAlgoTime(provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _view([&provider]() -> Gtk::Widget* {
        auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        frame->set_size_request(-1, 30);
        auto style = Gtk::CssProvider::create();
        style->load_from_data("box { border: 2px solid @tk_primary; }");
        // Added to this frame's own context, the rule draws a border on this box alone and not on
        // the row inside it, which is a box too.
        frame->get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        row->set_halign(Gtk::ALIGN_CENTER);
        row->set_valign(Gtk::ALIGN_CENTER);
        const std::string lead = intl::intl("Die Tage die es benötig, dass Fragen im Fach fallen: ");
        // Without known days this is empty and the frame still shows, with the lead text alone.
        const std::string days = learningAlgoTimeText(provider);
        row->pack_start(*Gtk::manage(new Gtk::Label(lead)), false, false);
        auto* value = Gtk::manage(new Gtk::Label());
        value->set_markup("<b>" + Glib::Markup::escape_text(days) + "</b>");
        row->pack_start(*value, false, false);
        frame->pack_start(*row, true, true);
        toolkit::setAccessible(*frame, lead + days, ATK_ROLE_PANEL);
        return frame;
      }) {
  _view.watch(provider);
  set_margin_top(8);
  set_margin_bottom(8);
  pack_start(_view, false, false);
}

}  // namespace home
