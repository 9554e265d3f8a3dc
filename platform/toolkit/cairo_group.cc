/*
 * Ends a cairo group through the C API and wraps its pattern for cairomm.
 */
#include "platform/toolkit/cairo_group.h"

namespace toolkit {

Cairo::RefPtr<Cairo::Pattern> popGroup(const Cairo::RefPtr<Cairo::Context>& context) {
  cairo_pattern_t* pattern = cairo_pop_group(context->cobj());
  // `true` says the reference is already held, so the wrapper adds none.
  return Cairo::RefPtr<Cairo::Pattern>(new Cairo::Pattern(pattern, true));
}

}  // namespace toolkit
