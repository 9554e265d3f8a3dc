// The style-stable column in a real window: rows stand in the order asked for, at their height for
// the column's width, hidden ones taking no room and no spacing.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "platform/toolkit/style_stable_column.h"
#include "ui_harness.h"

namespace toolkit {
namespace {

// A row as the chat builds them: boxes around a wrapping label.
Gtk::Widget* row(const std::string& text) {
  auto* outer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  inner->pack_start(*label, false, false);
  outer->pack_start(*inner, false, false);
  outer->show_all();
  return outer;
}

std::vector<int> tops(const StyleStableColumn& column) {
  std::vector<int> out;
  for (auto* child : column.rows()) out.push_back(child->get_allocation().get_y());
  return out;
}

TEST(StyleStableColumn, rowsStandInTheOrderAskedForAtTheirHeightForTheWidth) {
  ui_test::UiHarness ui(300, 400);
  auto* column = Gtk::manage(new StyleStableColumn());
  auto* first = row("Erste");
  auto* second = row("Eine zweite Zeile, lang genug, um bei dieser Breite auf mehrere Zeilen umzubrechen");
  auto* hidden = row("Versteckt");
  column->add(*first);
  column->add(*second);
  column->insert(*hidden, 1);
  ui.show(*column);
  hidden->hide();
  ui.waitForFrame(2);

  ASSERT_EQ(column->rows().size(), 3U);
  EXPECT_EQ(first->get_allocation().get_y(), 0);
  EXPECT_EQ(second->get_allocation().get_y(), first->get_allocated_height());  // the hidden row takes no room
  int minimum = 0, natural = 0;
  second->get_preferred_height_for_width(column->get_allocated_width(), minimum, natural);
  EXPECT_EQ(second->get_allocated_height(), natural);
  EXPECT_GT(second->get_allocated_height(), first->get_allocated_height());  // wrapped at the column's width

  auto* top = row("Ganz oben");
  column->insert(*top, 0);
  column->move(*first, 2);  // after the hidden one: top, hidden, first, second
  ui.waitForFrame(2);
  EXPECT_EQ((std::vector<Gtk::Widget*>{top, hidden, first, second}), column->rows());
  const auto y = tops(*column);
  EXPECT_EQ(y[0], 0);
  EXPECT_EQ(y[2], top->get_allocated_height());
  EXPECT_EQ(y[3], y[2] + first->get_allocated_height());

  column->remove(*top);
  delete top;
  ui.waitForFrame(2);
  EXPECT_EQ((std::vector<Gtk::Widget*>{hidden, first, second}), column->rows());
  EXPECT_EQ(first->get_allocation().get_y(), 0);
}

TEST(StyleStableColumn, itsSpacingStandsBetweenShownRowsOnly) {
  ui_test::UiHarness ui(300, 300);
  auto* column = Gtk::manage(new StyleStableColumn(6));
  auto* first = row("Erste");
  auto* hidden = row("Versteckt");
  auto* last = row("Letzte");
  for (auto* each : {first, hidden, last}) column->add(*each);
  ui.show(*column);
  hidden->hide();
  ui.waitForFrame(2);
  EXPECT_EQ(last->get_allocation().get_y(), first->get_allocated_height() + 6);
  int minimum = 0, natural = 0;
  column->get_preferred_height_for_width(column->get_allocated_width(), minimum, natural);
  EXPECT_EQ(natural, first->get_allocated_height() + 6 + last->get_allocated_height());
}

}  // namespace
}  // namespace toolkit
