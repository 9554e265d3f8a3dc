// The notice that the program came back to the foreground. It carries no state; the chat reloads
// on it. Nothing on this desktop tells it yet.
#pragma once

#include "platform/async/change_notifier.h"

namespace frame {

class ForegroundProvider : public async::ChangeNotifier {
 public:
};

// The program's one notifier, for the life of the program.
ForegroundProvider& foregroundProvider();

}  // namespace frame
