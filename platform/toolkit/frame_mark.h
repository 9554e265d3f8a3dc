// End marks for the benchmarks: the first painted frame of a named screen. With TAVIK_FRAME_MARKS
// set, the frame after the widget is first mapped prints "first frame of <name> at <time>" (the
// real-time clock in microseconds) on standard output; when TAVIK_EXIT_AFTER_FRAME is <name>, the
// process ends there with status 0, so that its teardown is not measured. Without the variables
// nothing is watched. Main loop only.
#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace toolkit {

void markFirstFrame(Gtk::Widget& widget, std::string name);

}  // namespace toolkit
