// The list of tick-off items of the theory and to-do tabs (`EducationListView`): one rounded
// block of cards, each with its title, subtitle and state icon, an optional view under it, and
// what a tap does (open a page, run an action, or say that only the school ticks it off). Also
// the pieces the student's tabs and pages share: a box painting its own rounded fill, the
// reload by pulling past a list's top, and the icon line of the detail pages.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/toolkit/cairo_shapes.h"
#include "platform/toolkit/color.h"
#include "platform/toolkit/state_view.h"
#include "screens/homepage/drivingschool_tab/appointment_colors.h"
#include "ui/widgets/simple_card.h"

namespace provider {
class ApiProvider;
class ProviderPart;
}  // namespace provider

namespace frame {
struct ThemeData;
}

namespace homepage::drivingschool_tab {

struct EducationListViewEntry {
  bool done = false;
  std::string title;
  std::string subtitle;  // empty: none
  // Makes the page the item opens (managed); with it the item grows into that page.
  std::function<Gtk::Widget*()> openBuilder;
  std::function<void()> action;
  // A view under the item's line (managed), built with the list.
  std::function<Gtk::Widget*()> child;
};

// The signed-in student's school's signal colours in `theme`.
SchoolColors schoolColorsOf(const provider::ApiProvider& provider, const frame::ThemeData& theme);

// A wrapping label in `color` (its opacity included) with Pango span attributes such as
// " weight=\"bold\"".
Gtk::Label* coloredLabel(const std::string& text, toolkit::Color color, const std::string& attributes = {});

// The corners of a block of rows: large at the outer ends, small between rows.
toolkit::CornerRadii blockCorners(std::size_t index, std::size_t count, double large = 12, double small = 4);

// A box that paints a rounded fill of its own behind its children.
class CornerBox : public Gtk::Box {
 public:
  CornerBox(Gtk::Orientation orientation, int spacing, toolkit::Color fill, toolkit::CornerRadii corners);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  toolkit::Color _fill;
  toolkit::CornerRadii _corners;
};

// The entries in order, not scrolling by itself (it stands in the caller's scrolling view).
class EducationListView : public Gtk::Box {
 public:
  // The notice of an item that neither opens a page nor has an action.
  static constexpr const char* kOnlySchoolNotice = "Dies kann nur deine Fahrschule abhaken";

  explicit EducationListView(std::vector<EducationListViewEntry> entries);

  // Runs an item's tap as the pointer or the keyboard would.
  void activate(std::size_t index);

 private:
  std::vector<EducationListViewEntry> _entries;
  std::vector<Gtk::Widget*> _items;
};

// Pulling a list past its top reloads the education; a failure is reported through the shared
// error dialog and the list keeps what it shows. One reload at a time.
class EducationRefresh {
 public:
  explicit EducationRefresh(provider::ApiProvider& provider) : _provider(provider) {}
  // Connects `scroller`, which may outlive this holder: the connection checks its liveness.
  void attach(Gtk::ScrolledWindow& scroller);
  bool refreshing() const { return _refreshing; }

 private:
  void _refresh();

  provider::ApiProvider& _provider;
  bool _refreshing = false;
  async::Liveness _liveness;
};

// A page of the student's tabs, made again from the data provider and the theme whenever
// either changes (scroll positions and focus survive).
class ProviderPage : public Gtk::Box {
 protected:
  // `provider` must outlive the page; `scaffold` gives it the page background.
  ProviderPage(provider::ApiProvider& provider, bool scaffold);
  // Called once by the subclass's constructor, when what `build` reads is set.
  void start(std::function<Gtk::Widget*()> build);
  // As `start`, made again only when one of the provider's `parts` (or the theme) changes.
  void start(std::function<Gtk::Widget*()> build, std::initializer_list<provider::ProviderPart*> parts);
  // Builds again on the next frame, for a change the provider does not announce (a failed read).
  void rebuild();

  provider::ApiProvider& _provider;

 private:
  std::unique_ptr<toolkit::StateView> _view;
};

// A SimpleCard whose children fill its width (the card keeps its children at their own width
// otherwise).
Gtk::Widget* makeFilledCard(std::optional<std::string> headline, std::vector<Gtk::Widget*> children,
                            ui::SimpleCardOptions options = {});

// A scrolling view of a column centred and at most the optimal width wide, with the pages'
// margins.
struct ScrollingColumn {
  Gtk::ScrolledWindow* scroller;
  Gtk::Box* column;
};
ScrollingColumn makeScrollingColumn(int spacing);

// The detail pages' line of an icon and a text, a small gap above. Without a colour the icon
// takes the small-headline colour of the theme and the text keeps its style.
Gtk::Widget* makeAppointmentIconRow(const std::string& icon, const std::string& text, std::optional<toolkit::Color> color,
                                    toolkit::Color headlineColor);

}  // namespace homepage::drivingschool_tab
