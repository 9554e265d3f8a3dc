// What the chat with the school opens elsewhere: the school's contact page, a driving lesson's
// page, and the confirmation of a lesson the school planned.
#pragma once

#include "widgets/mydrivingschool/chat/chat_screen.h"

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

// The chat's links over `provider`, which must outlive the chat.
mydrivingschool::ChatLinks chatLinksOf(provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
