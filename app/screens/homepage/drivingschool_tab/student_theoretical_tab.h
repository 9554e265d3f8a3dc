// The sub-tab "Theorie": the units of the theory course, not completed ones first, each with
// its next reserved course lesson and either its question topics inline or, in the school's
// alternatives mode, its own page with the topics and every course lesson offering it.
#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "models/models/education.h"
#include "screens/homepage/drivingschool_tab/education_list_view.h"

namespace provider {
class ApiProvider;
}

namespace homepage::drivingschool_tab {

// The school opens units as pages of their own instead of listing their topics inline.
bool alternativesMode(const provider::ApiProvider& provider, const models::V2StudentEducation& education);

// The topic cards of the unit's topics the learning state knows, in the unit's order, each in
// the unit topic's colour where it reads; none when no topic is known.
std::vector<Gtk::Widget*> unitTopicCards(provider::ApiProvider& provider, const models::V2StudentEducationCurriculum& unit);

class StudentTheoreticalTab : public ProviderPage {
 public:
  // `provider` must outlive the tab.
  explicit StudentTheoreticalTab(provider::ApiProvider& provider);

 private:
  Gtk::Widget* _build();

  EducationRefresh _refresh;
};

// The page of one unit, as it was opened; its lessons are the current education's.
class StudentCurriculumScreen : public ProviderPage {
 public:
  StudentCurriculumScreen(provider::ApiProvider& provider, std::shared_ptr<const models::V2StudentEducationCurriculum> unit);

 private:
  Gtk::Widget* _build();

  std::shared_ptr<const models::V2StudentEducationCurriculum> _unit;
};

Gtk::Widget* makeStudentTheoreticalTab(provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
