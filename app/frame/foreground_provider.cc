#include "frame/foreground_provider.h"

namespace frame {

ForegroundNotifier& foregroundProvider() {
  static ForegroundNotifier notifier;
  return notifier;
}

}  // namespace frame
