/*
 * Fills the chat's links with callbacks that share one provider by reference and do nothing until
 * the chat calls them. Each gets the widget it starts from as an argument, so none is tied to a
 * particular chat window.
 */
#include "screens/homepage/drivingschool_tab/chat_links.h"

#include "platform/toolkit/navigator.h"
#include "screens/homepage/drivingschool_tab/student_driving_lesson_screen.h"
#include "screens/homepage/settings_tab/driving_school_info_screen.h"
#include "ui/widgets/page_routes.h"

namespace homepage::drivingschool_tab {

mydrivingschool::ChatLinks chatLinksOf(provider::ApiProvider& provider) {
  mydrivingschool::ChatLinks links;
  links.openContact = [&provider](Gtk::Widget& from) {
    // Without a navigator around `from` the call has no effect.
    if (auto* navigator = toolkit::Navigator::of(from))
      navigator->push(std::make_unique<ui::FadePageRoute>(
          [&provider] { return settings_tab::makeDrivingSchoolInfoScreen(provider, false); }));
  };
  links.openLesson = [&provider](Gtk::Widget& from, const mydrivingschool::ChatLesson& lesson) {
    openStudentDrivingLessonScreen(from, provider, lesson);
  };
  links.confirmLesson = [&provider](Gtk::Widget& context, async::LivenessGuard contextAlive,
                                    mydrivingschool::ChatLesson lesson) {
    // The guard and the lesson arrive by value and are moved on, so the confirmation doesn't
    // depend on the caller's copies.
    return confirmDrivingLessonBooking(context, std::move(contextAlive), provider, std::move(lesson));
  };
  return links;
}

}  // namespace homepage::drivingschool_tab
