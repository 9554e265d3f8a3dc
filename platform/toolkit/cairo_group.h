// Drawing into a group and taking it back as a pattern.
#pragma once

#include <cairomm/context.h>
#include <cairomm/pattern.h>

namespace toolkit {

// Ends the group begun with push_group() and hands its pattern to the caller, who holds the
// only reference. cairomm's own Context::pop_group() takes a second reference to the pattern
// cairo returns and never gives the first back, so every call would keep the group and its
// surface for the life of the process (on every frame of a widget that draws through a group).
Cairo::RefPtr<Cairo::Pattern> popGroup(const Cairo::RefPtr<Cairo::Context>& context);

}  // namespace toolkit
