// The page before a simulated exam: a grid of exam-model tiles to choose from, on an exam
// computer also the exam's language, and "Prüfung starten", which draws one exam set per chosen
// model and hands the joined list on.
#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/radiobutton.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/task.h"
#include "platform/randomness/random_source.h"
#include "platform/toolkit/theme.h"
#include "screens/exam/exam_start.h"
#include "ui/widgets/selectable_icon_card.h"

namespace provider {
class ApiProvider;
}
namespace ui {
class SimpleButton;
}

namespace screens::exam {

using ExamModelPtr = std::shared_ptr<models::V2ExamModel>;

// The tiles' columns and size in a width: 3 columns on an exam computer, elsewhere 3 from 450
// logical pixels on and 2 below; 8 between tiles, each as high as its width / 1.2.
struct TileGrid {
  int columns = 2;
  double tileWidth = 0;
  double tileHeight = 0;
};
TileGrid tileGridFor(double width, bool examComputer);

// The models chosen when the page opens: none without `preselect`; else the first one or two of
// the offered models the student is studying (in the goal's order), or of all offered models
// when the student studies none of them.
std::vector<ExamModelPtr> preselectedModels(const ExamModelList& offered, const models::V2Student* student, bool preselect);

// The chosen models in the order they were chosen; a second tap removes one.
class ExamModelChoice {
 public:
  explicit ExamModelChoice(std::vector<ExamModelPtr> initial = {}) : _chosen(std::move(initial)) {}
  void toggle(const ExamModelPtr& model);
  bool contains(const ExamModelPtr& model) const;
  const std::vector<ExamModelPtr>& chosen() const { return _chosen; }
  ExamModelList list() const;

 private:
  std::vector<ExamModelPtr> _chosen;
};

// One tile: the model's icon and label, chosen or not.
class ExamModelSelectionCard : public ui::SelectableIconCard {
 public:
  ExamModelSelectionCard(ExamModelPtr examModel, bool selected, std::function<void()> onTap,
                         std::optional<toolkit::Color> color, const toolkit::ColorScheme& scheme);
  const ExamModelPtr& examModel() const { return _examModel; }

 private:
  ExamModelPtr _examModel;
};

// The tile grid: sizes its tiles from the width it is given.
class ExamModelSelection : public Gtk::Bin {
 public:
  ExamModelSelection(ExamModelList examModels, ExamModelChoice& selected,
                     std::function<void(const ExamModelChoice&)> onChanged, std::optional<toolkit::Color> color,
                     bool examComputer, const toolkit::ColorScheme& scheme);

  const TileGrid& grid() const { return _grid; }
  std::vector<ExamModelSelectionCard*> cards() const { return _cards; }

 protected:
  // The tiles follow the width the grid is given and ask for no least width: a grid sized for a
  // wide window would otherwise hold the page at that width after the window narrows.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void _build();
  void _applySizes();

  ExamModelList _examModels;
  ExamModelChoice& _selected;
  std::function<void(const ExamModelChoice&)> _onChanged;
  std::optional<toolkit::Color> _color;
  bool _examComputer;
  toolkit::ColorScheme _scheme;
  Gtk::FlowBox _flow;
  std::vector<ExamModelSelectionCard*> _cards;
  TileGrid _grid;
  int _width = -1;
  async::Liveness _liveness;
};

struct ExamModelsSelectionOptions {
  randomness::RandomSource* random = nullptr;  // default: one seeded from entropy
  // Default: the exam-computer mode of the shell.
  std::optional<bool> examComputer;
  std::optional<toolkit::ColorScheme> scheme;  // default: the theme's in force
  // The exam computer's password dialog: runs `onCorrect` after the right password only.
  std::function<void(Gtk::Widget& context, std::function<void()> onCorrect)> showPasswordDialog;
  // Outside the exam computer: what the readiness gate shows and opens (default: the window's).
  std::function<std::shared_ptr<ExamStartUi>(Gtk::Widget& context)> startUi;
};

class ExamModelsSelection : public Gtk::Box {
 public:
  using OnStart = std::function<void(ExamModelList examModels, ExamQuestionList questions, Gtk::Widget& context)>;

  // `onStart` is used on an exam computer only (without one: `callback`); elsewhere the chosen
  // models go through the readiness gate.
  ExamModelsSelection(provider::ApiProvider& provider, OnStart onStart, ExamModelList examModels, bool preselect,
                      ExamModelsSelectionOptions options = {});

  const ExamModelChoice& choice() const { return _choice; }
  int changes() const { return _changes; }
  const std::string& languageCode() const { return _languageCode; }
  ExamModelSelection* selection() const { return _selection; }
  bool canStart() const { return !_choice.chosen().empty(); }
  bool assembling() const { return _assembling; }

  // "Prüfung starten": the password first when the exam computer asks for it.
  void startPressed();
  // Draws the sets and hands them on.
  async::Task<void> startExam();

 private:
  void _build();
  void _rebuildChoiceParts();
  void _onChanged();
  Gtk::Widget* _languageCard();

  provider::ApiProvider& _provider;
  OnStart _onStart;
  ExamModelList _examModels;
  ExamModelsSelectionOptions _options;
  bool _examComputer;
  ExamModelChoice _choice;
  int _changes = 0;
  std::string _languageCode = "de";
  bool _assembling = false;
  std::shared_ptr<randomness::RandomSource> _random;
  Gtk::Label* _title = nullptr;
  Gtk::Box _gridHolder{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box _buttonHolder{Gtk::ORIENTATION_VERTICAL, 0};
  ExamModelSelection* _selection = nullptr;
  async::Liveness _liveness;
};

}  // namespace screens::exam
