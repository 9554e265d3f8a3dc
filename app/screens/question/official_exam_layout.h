// The question page as the official exam computers show it: white, black text, the question
// across the top, large numbered option rows, a big ">" to go on, a progress bar and a footer
// with the candidate, the exam models and the question catalogue. Its sizes follow the window's
// height, so the screen looks the same on every exam computer.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "models/models/catalog.h"
#include "models/models/learning.h"
#include "screens/question/question_session_controller.h"

namespace toolkit {
class AutoShrinkLabel;
}
namespace ui {
class SimpleNetworkImage;
}

namespace screens::question {

// Sizes at a window height: the scale s (height ÷ 1080), the height H' left beside the system's
// bars (height − 86) and the options area A (0.625 × H', 9 less on windows of H' ≤ 500).
struct OfficialExamSizes {
  double scale;
  double innerHeight;
  double optionsHeight;
};
OfficialExamSizes officialExamSizes(int windowHeight);

// The three texts of the footer.
struct OfficialExamFooter {
  std::string candidate;   // first name and surname
  std::string examModels;  // the models' short names, ", " between them
  std::string catalog;     // "Fragenkatalog 01.04.2025", empty without a catalogue version
};
// The candidate comes from the session's student, else the signed-in student. The exam models
// are the session's, each by the first of its short names; the catalogue version is the first
// catalogue's first version until the first model is found, then the selected version of the
// first catalogue that holds that model (kept as it was when that catalogue selects none).
OfficialExamFooter officialExamFooter(const records::List<models::V2QuestionCatalog>& catalogs,
                                      const models::V2LearningSession* session, const models::V2Student* student);

struct OfficialExamViewInputs {
  QuestionSessionController& session;
  QuestionPage& page;
  int width = 1920, height = 1080;
  // The exit button's press (only in the exam computer's mode); null: no exit button.
  std::function<void()> onExit;
  // Opens the picture large over the page.
  std::function<void(const models::V2Question&)> onEnlargePicture;
  // The picture fetched and decoded while the page before was shown, taken when it fits.
  std::unique_ptr<ui::SimpleNetworkImage> prefetched;
};

class OfficialExamView : public Gtk::Box {
 public:
  explicit OfficialExamView(OfficialExamViewInputs inputs);

  // Shows the page's selection and progress again.
  void refresh();
  // Hands the view to the live state of its question (a view built ahead of its page).
  void attach(QuestionPage& page) { _page = &page; }

  const OfficialExamSizes& sizes() const { return _sizes; }
  const std::vector<Gtk::Button*>& optionRows() const { return _rows; }
  // What the box of option i shows: its number, or "X" while it is selected.
  std::string optionMark(std::size_t i) const;
  Gtk::Button& nextButton() { return *_next; }
  Gtk::Button* exitButton() const { return _exit; }
  Gtk::Widget* pictureButton() const { return _pictureButton; }
  ui::SimpleNetworkImage* picture() const { return _picture; }
  double progressFraction() const { return _progress; }
  const OfficialExamFooter& footer() const { return _footer; }
  const toolkit::AutoShrinkLabel& questionLabel() const { return *_question; }

 private:
  Gtk::Widget* _top(std::unique_ptr<ui::SimpleNetworkImage> prefetched);
  Gtk::Widget* _middle();
  Gtk::Widget* _bottom();

  QuestionSessionController& _session;
  QuestionPage* _page;
  int _width, _height;
  OfficialExamSizes _sizes;
  OfficialExamFooter _footer;
  const models::V2LearningSession* _footerSession = nullptr;
  Gtk::Label* _footerLabels[3] = {nullptr, nullptr, nullptr};
  std::function<void()> _onExit;
  std::function<void(const models::V2Question&)> _onEnlarge;
  toolkit::AutoShrinkLabel* _question = nullptr;
  Gtk::Widget* _pictureButton = nullptr;
  ui::SimpleNetworkImage* _picture = nullptr;
  std::vector<Gtk::Button*> _rows;
  std::vector<Gtk::Label*> _marks;
  Gtk::Button* _next = nullptr;
  Gtk::Button* _exit = nullptr;
  Gtk::DrawingArea* _bar = nullptr;
  double _progress = 0;
};

}  // namespace screens::question
