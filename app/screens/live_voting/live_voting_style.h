// The style of the live-voting views on the default screen, installed once.
#pragma once

#include <gtkmm/label.h>

#include <string>

namespace live_voting {

void installLiveVotingStyle();

// A label with the style classes given ("title", "grey", …), wrapped and left-aligned unless centred.
Gtk::Label* styledLabel(const std::string& text, const std::string& classes, bool centred = false);

}  // namespace live_voting
