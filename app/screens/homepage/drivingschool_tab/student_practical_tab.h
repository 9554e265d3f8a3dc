// The sub-tab "Praxis": the student's practical training card, the school's driving skills in
// sections with their ratings of up to five stars, and on top the overall grade, each coloured
// on the grade scale of the school's learning algorithm. Read only: the school rates.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include "frame/theme.h"
#include "models/models/catalog.h"
#include "models/models/education.h"
#include "platform/toolkit/color.h"
#include "screens/homepage/drivingschool_tab/education_list_view.h"

namespace homepage::drivingschool_tab {

// The grade colour of a rating or a mean: the algorithm's regular compartment colours in
// `theme`, best first, at ratingColorIndex; grey without colours.
toolkit::Color ratingColor(const models::V2LearningAlgorithm& algorithm, const frame::ThemeData& theme, double value);

// Five stars for a value, full, half or empty, in one colour and size; display only.
class StarRating : public Gtk::DrawingArea {
 public:
  StarRating(double value, toolkit::Color color, int size = 16);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double _value;
  toolkit::Color _color;
  int _size;
};

// The overall grade: nothing without entries, an error card without a signed-in student.
Gtk::Widget* makePracticalFeedbackGradeCard(provider::ApiProvider& provider, const models::V2StudentEducation& education,
                                            const frame::ThemeData& theme);

class StudentPracticalTab : public ProviderPage {
 public:
  // `provider` must outlive the tab.
  explicit StudentPracticalTab(provider::ApiProvider& provider);

 private:
  Gtk::Widget* _build();

  EducationRefresh _refresh;
};

Gtk::Widget* makeStudentPracticalTab(provider::ApiProvider& provider);

}  // namespace homepage::drivingschool_tab
