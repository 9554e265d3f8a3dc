// What the home page's tabs show and what the learning tab opens: the connections between
// screens that do not know each other.
#pragma once

#include "screens/homepage/home_page_screen.h"
#include "widgets/home/learning_tab_links.h"

namespace frame {
struct FirstBuildServices;
}

namespace provider {
class ApiProvider;
}

namespace homepage {

// What the learning cards open in the program (overviews, saved questions, exams).
home::LearningTabLinks learningTabLinks(provider::ApiProvider& provider);

// What the quick actions do in the program: practice opens a recommended set, book the booking
// page, exam the exam at once with one active model or the model selection with several. The
// messages and the logbook entry select the home page's tabs, which the page does itself.
QuickActionHandlers quickActionHandlers(provider::ApiProvider& provider);

// The services the home page is built with in the program (with the quick actions and the
// question-catalogue dialog).
HomePageServices homePageServices(provider::ApiProvider& provider);

// Makes the Markdown view's hooks (markdown_services.h, over the program's help centre) every
// view's default, and has the root view's first build start loading the help centre.
void installHelpServices(frame::FirstBuildServices& services, provider::ApiProvider& provider);

}  // namespace homepage
