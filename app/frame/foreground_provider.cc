/*
 * Holds the single foreground notifier, created on the first call.
 */
#include "frame/foreground_provider.h"

namespace frame {

ForegroundProvider& foregroundProvider() {
  static ForegroundProvider notifier;
  return notifier;
}

}  // namespace frame
