// TAVIK_ASSERT: an invariant that correct callers never break.
//
// Checked in every build (NDEBUG does not remove it): a broken invariant is a bug, logged with
// its message and where it broke, and the program ends there instead of running on in a state
// nobody planned for. Conditions the program meets at run time (a missing file, a server's
// answer, a state a caller may ask about) are exceptions, not assertions.
#pragma once

#include <glib.h>

#define TAVIK_ASSERT(condition, message)                                                            \
  do {                                                                                              \
    if (!(condition)) g_error("%s:%d: %s (broken: %s)", __FILE__, __LINE__, (message), #condition); \
  } while (false)
