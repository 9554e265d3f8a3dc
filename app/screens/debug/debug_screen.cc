/*
 * Builds the developer screen: a drawer lists the debug pages, and the chosen row decides which
 * page fills the body. Switching destroys the old page and creates a new one, so a page's state,
 * such as the counters of the animation showcase, ends with it. Within the showcase one group of
 * widgets is rebuilt on replay while the rest stays. The settings entry opens the screen through a
 * named route, so registerDebugPage has to run before that entry is used.
 */
#include "screens/debug/debug_screen.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <handy.h>

#include <any>

#include "frame/confetti.h"
#include "frame/routes.h"
#include "frame/theme.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/homepage/settings_tab/contact_mail.h"
#include "widgets/tavik/mail_actions.h"
#include "utils/network/map_tiles.h"
#include "widgets/home/learning_streak_chip.h"
#include "widgets/mydrivingschool/L17/border_check_map.h"
#include "widgets/mydrivingschool/L17/finished_list_screen.h"
#include "widgets/tavik/tavik_animations.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/theme.h"
#include "ui/widgets/simple_card.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/simple_app_bar.h"
#include "widgets/tavik/tavik_empty_view.h"

namespace debug {

namespace {

// The text is taken literally, without markup or mnemonics, so "&" or "_" shows as written.
Gtk::Label* plain(const std::string& text) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  return label;
}

// A card of the showcase: titled, content padded 16, radius 8, 16 below.
Gtk::Widget* showcaseCard(const std::string& title, Gtk::Widget* content) {
  ui::SimpleCardOptions options;
  options.contentInset = ui::EdgeInsets::all(16);
  options.cornerRadius = 8;
  auto* card = Gtk::manage(new ui::SimpleCard(title, {content}, options));
  card->set_margin_bottom(16);
  toolkit::setAccessibleName(*card, title);
  return card;
}

Gtk::FlowBox* wrappingRow(int spacing, unsigned minPerLine) {
  auto* row = Gtk::manage(new Gtk::FlowBox());
  row->set_selection_mode(Gtk::SELECTION_NONE);
  row->set_column_spacing(spacing);
  row->set_row_spacing(spacing);
  row->set_homogeneous(false);
  // 14 is the number of tab icons, so they fit on one line when there is room; with their minimum
  // of 7 they take at most two. The seven empty views, with a minimum of 4, break into 4 and 3 at
  // the narrowest.
  row->set_max_children_per_line(14);
  // The cards do not ask their content for a height at their width: wrap at a fixed count.
  row->set_min_children_per_line(minPerLine);
  return row;
}

// A stand-in of an animation: its size and name, until the animation player exists.
Gtk::Widget* animationSlot(const std::string& name, int width, int height) {
  auto* area = Gtk::manage(new Gtk::DrawingArea());
  area->set_size_request(width, height);
  toolkit::setAccessibleName(*area, name);
  return area;
}

// The finished logbook's contact: a mail to the signed-in student's school with the reason.
std::function<void(std::string)> contactSchool(Gtk::Widget& context, provider::ApiProvider& provider) {
  // Both references are kept until the callback runs, so the widget and the provider must outlive
  // it. The student is read at the call, not when the callback is made, so a change of user in
  // between counts.
  return [&context, &provider](std::string reason) {
    const auto* student = provider.student.get();
    // The student, the school and its address may each be missing; the address is then empty text,
    // and the body is still built, with a null student if there is none.
    const std::string address = student && student->drivingSchool && student->drivingSchool->contactMail
                                    ? *student->drivingSchool->contactMail
                                    : std::string();
    const std::string body = homepage::settings_tab::getContactMailBody(provider, student, reason);
    tavik::openPreparedMail(context, homepage::settings_tab::mailtoLink(address, "", body), address,
                            intl::intl("Konnte Mail Client nicht öffnen"));
  };
}

// These names serve as the accessible names of the demo buttons; the picture is the same themed
// icon on each button.
constexpr const char* kTabIcons[] = {"directions_car", "two_wheeler",    "moped",
                                     "local_shipping", "directions_bus", "rv_hookup",
                                     "agriculture",    "forklift",       "precision_manufacturing",
                                     "school",         "menu_book",      "shield",
                                     "bar_chart",      "summarize"};

}  // namespace

// Stacks the cards from top to bottom in _column. Steady widgets are made here once, while
// _badges, _bookmark, _ticket and _emptyViews are created as empty slots for _buildReplayable to
// fill.
RiveShowcaseScreen::RiveShowcaseScreen(async::Clock& clock) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _clock(clock) {
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // Without horizontal scrolling the page is at least as wide as its widest card needs, which
  // makes the minimum counts of the wrapping rows matter.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  _column.set_margin_start(16);
  _column.set_margin_end(16);
  _column.set_margin_top(16);
  _column.set_margin_bottom(16);

  auto* replay = Gtk::manage(new Gtk::Button());
  auto* replayRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* replayIcon = Gtk::manage(new Gtk::Image());
  replayIcon->set_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  replayRow->pack_start(*replayIcon, false, false);
  replayRow->pack_start(*plain("Neu abspielen"), false, false);
  replay->add(*replayRow);
  replay->get_style_context()->add_class("tavik-filled");
  replay->set_halign(Gtk::ALIGN_END);
  replay->set_margin_bottom(16);
  toolkit::setAccessible(*replay, "Neu abspielen", ATK_ROLE_PUSH_BUTTON);
  replay->signal_clicked().connect([this] { _replay(); });
  _column.pack_start(*replay, false, false);

  // Tab icons: each demo provides its own selected tab; a tap plays the icon's selection.
  auto* icons = wrappingRow(16, 7);
  for (const char* name : kTabIcons) {
    // One selection per button, so a tap marks that icon and leaves the others alone.
    auto demo = std::make_unique<TabIconDemoSelection>(_clock);
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name("emblem-system-symbolic", Gtk::ICON_SIZE_DND);
    image->set_pixel_size(32);
    button->add(*image);
    toolkit::setAccessible(*button, name, ATK_ROLE_PUSH_BUTTON);
    // The object stays at its place on the heap when its unique_ptr moves into _demos below, so
    // this pointer remains valid in both callbacks.
    auto* raw = demo.get();
    button->signal_clicked().connect([raw] { raw->tap(); });
    // A tap calls this twice: at once with the demo tab, which adds the style class, and after the
    // reset delay with an empty selection, which removes it. The subscription is stored because
    // the listening lasts as long as it does.
    _demoListening.push_back(raw->addListener([raw, button] {
      if (raw->selectedTab() == TabIconDemoSelection::kDemoTab) button->get_style_context()->add_class("selected");
      else button->get_style_context()->remove_class("selected");
    }));
    icons->add(*button);
    _demos.push_back(std::move(demo));
  }
  _tabIcons = icons;
  _column.pack_start(*showcaseCard("Tab-Icons (antippen)", icons), false, false);

  _badges = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  _column.pack_start(*showcaseCard("Prüfungsergebnis", _badges), false, false);

  auto* streak = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  // As if learned today with nothing missed.
  _streakChip = Gtk::manage(new home::LearningStreakChip(_counters.streak, true, false, _clock));
  _streakChip->set_valign(Gtk::ALIGN_CENTER);
  // The name carries the number, "Lernserie 26" at the start, so _raiseStreak has to set it again
  // with each step.
  toolkit::setAccessibleName(*_streakChip, "Lernserie " + std::to_string(_counters.streak));
  auto* more = Gtk::manage(new Gtk::Button("Serie +1"));
  more->get_style_context()->add_class("tavik-outlined");
  toolkit::setAccessible(*more, "Serie +1", ATK_ROLE_PUSH_BUTTON);
  more->signal_clicked().connect([this] { _raiseStreak(); });
  streak->pack_start(*_streakChip, false, false);
  streak->pack_start(*more, false, false);
  _column.pack_start(*showcaseCard("Lernserie", streak), false, false);

  auto* details = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  _bookmark = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  _speaker = animationSlot("speaker", 56, 56);
  details->pack_start(*_bookmark, false, false);
  details->pack_start(*_speaker, false, false);
  _column.pack_start(*showcaseCard("Frage markieren · Vorlesen", details), false, false);

  _ticket = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  _ticket->set_halign(Gtk::ALIGN_CENTER);
  _column.pack_start(*showcaseCard("Ticket bestätigen", _ticket), false, false);

  auto* open = Gtk::manage(new Gtk::Button("Dialog öffnen"));
  open->get_style_context()->add_class("tavik-outlined");
  open->set_halign(Gtk::ALIGN_START);
  toolkit::setAccessible(*open, "Dialog öffnen", ATK_ROLE_PUSH_BUTTON);
  open->signal_clicked().connect([this] {
    // Comes before the search for a host, so the confetti is started even where no dialog can be
    // shown.
    frame::playConfetti();
    auto* host = toolkit::OverlayHost::of(*this);
    if (!host) return;
    // Read at the click and not at construction, so the dialog takes the colours of the theme then
    // in force.
    const auto theme = frame::themeInForce();
    tavik::BannerDialogOptions options;
    options.animation = Gtk::manage(new tavik::BookingCalendarAnimation(theme.primaryColor, theme.scheme.outlineVariant));
    options.primaryButton = tavik::BannerDialogButton{intl::intl("Super"), {}, {}, false};
    const std::string title = intl::intl("Fahrlektion gebucht");
    host->showDialog(Gtk::manage(new tavik::BannerDialog(title, std::move(options))),
                     {.barrierDismissible = true, .accessibleName = title});
  });
  _column.pack_start(*showcaseCard("Fahrlektion gebucht", open), false, false);

  _emptyViews = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  _column.pack_start(*showcaseCard("Leere Zustände", _emptyViews), false, false);
  // Blank space after the last card, so that card can be scrolled clear of the lower edge.
  auto* end = Gtk::manage(new Gtk::Box());
  end->set_size_request(-1, 64);
  _column.pack_start(*end, false, false);

  // Needs the four slots above to exist, and comes before show_all_children so that the first
  // round is shown with the rest.
  _buildReplayable();
  scroller->add(_column);
  // Keyboard focus brings the focused control into view.
  _column.set_focus_vadjustment(scroller->get_vadjustment());
  pack_start(*scroller, true, true);
  show_all_children();
}

// Replays by replacement: the widgets of the last round are destroyed and new ones built, so
// nothing has to be rewound. The first call finds the slots empty and just fills them.
void RiveShowcaseScreen::_buildReplayable() {
  // Destroying a child also takes it out of its slot; the loop is not disturbed because
  // get_children returned a separate list.
  for (Gtk::Box* slot : {_badges, _bookmark, _ticket, _emptyViews})
    for (Gtk::Widget* child : slot->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
  // Makes the accessible names differ from round to round: "passed 0" at first, "passed 1" after
  // one replay.
  const std::string round = " " + std::to_string(_counters.replay);
  _badges->pack_start(*animationSlot("passed" + round, 96, 96), false, false);
  _badges->pack_start(*animationSlot("failed" + round, 96, 96), false, false);
  _bookmark->pack_start(*animationSlot("bookmark" + round, 72, 72), false, false);
  _ticket->pack_start(*animationSlot("ticket" + round, 240, 190), false, false);
  struct Empty {
    const char* icon;
    const char* text;
  };
  static const Empty empties[] = {
      {"x-office-calendar-symbolic", "Keine freien Termine gefunden"},
      {"mail-unread-symbolic", "Hier bekommst du Nachrichten von deiner Fahrschule"},
      {"accessories-dictionary-symbolic", "Keine Aufgaben"},
      {"edit-find-symbolic", "Keine Artikel gefunden"},
      {"document-open-recent-symbolic", "Noch keine Einträge vorhanden"},
      {"mark-location-symbolic", "Keine Übungsplätze"},
      {"dialog-question-symbolic", "Keine passenden Inhalte"},
  };
  auto* row = wrappingRow(32, 4);
  row->set_halign(Gtk::ALIGN_CENTER);
  const toolkit::ColorScheme scheme{};
  for (const Empty& empty : empties) {
    auto* view = Gtk::manage(new tavik::TavikEmptyView(empty.icon, empty.text, scheme.primary));
    view->set_size_request(140, -1);
    row->add(*view);
  }
  toolkit::setAccessibleName(*row, "empty views" + round);
  _emptyViews->pack_start(*row, false, false);
  // GTK 3 widgets start hidden, and the constructor's show_all_children covers the first round
  // alone. Without these calls a replay would leave the slots looking empty.
  _emptyViews->show_all();
  _badges->show_all();
  _bookmark->show_all();
  _ticket->show_all();
}

// Five widgets in slot order: passed, failed, bookmark, ticket and the row of empty views. The
// pointers are valid until the next replay destroys them.
std::vector<Gtk::Widget*> RiveShowcaseScreen::replayableViews() const {
  std::vector<Gtk::Widget*> views;
  for (Gtk::Box* slot : {_badges, _bookmark, _ticket, _emptyViews})
    for (Gtk::Widget* child : slot->get_children()) views.push_back(child);
  return views;
}

// The counterpart of replayableViews: these widgets are made in the constructor and remain the
// same objects across replays.
std::vector<Gtk::Widget*> RiveShowcaseScreen::steadyViews() const { return {_tabIcons, _streakChip, _speaker}; }

void RiveShowcaseScreen::_replay() {
  // Raised before the rebuild, because the new names are made from it.
  ++_counters.replay;
  _buildReplayable();
}

void RiveShowcaseScreen::_raiseStreak() {
  ++_counters.streak;
  // The chip is updated in place instead of being rebuilt, so the same widget goes from 26 to 27.
  // Its accessible name is a separate text and has to follow.
  _streakChip->update(_counters.streak, true, false);
  toolkit::setAccessibleName(*_streakChip, "Lernserie " + std::to_string(_counters.streak));
}

GateDebugScreen::GateDebugScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  auto* text = plain("QR Code scannen wird auf dieser Plattform nicht unterstützt");
  text->set_justify(Gtk::JUSTIFY_CENTER);
  text->set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*text, text->get_text());
  pack_start(*text, true, true);
  show_all_children();
}

// The order matters: _select at the end writes to the title, the body slot, the list and the flap,
// so all four have to be built before it.
DebugScreen::DebugScreen(provider::ApiProvider& provider, async::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _clock(clock) {
  get_style_context()->add_class("tavik-scaffold");
  tavik::SimpleAppBarOptions bar;
  _title = Gtk::manage(new Gtk::Label());
  bar.title = _title;
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  auto* drawer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  drawer->set_size_request(280, -1);
  drawer->get_style_context()->add_class("tavik-scaffold");
  auto* header = Gtk::manage(new Gtk::Label("Debug Tools"));
  header->set_xalign(0);
  header->set_size_request(-1, 120);
  header->set_valign(Gtk::ALIGN_END);
  header->get_style_context()->add_class("debug-drawer-header");
  auto css = Gtk::CssProvider::create();
  css->load_from_data(
      ".debug-drawer-header { background-color: @tk_primary; color: #FFFFFF; font-size: 24px; padding: 16px; }");
  header->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  drawer->pack_start(*header, false, false);
  _entries = Gtk::manage(new Gtk::ListBox());
  _entries->set_selection_mode(Gtk::SELECTION_SINGLE);
  // Rows are appended in the order of debugPages, so a row's index is also the page's index; the
  // activation handler relies on that.
  for (const DebugPage& page : debugPages()) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    row->set_margin_start(16);
    row->set_margin_top(12);
    row->set_margin_bottom(12);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(page.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    row->pack_start(*icon, false, false);
    row->pack_start(*plain(page.title), false, false);
    _entries->append(*row);
    // The list wraps the appended box in a row of its own. That row takes the keyboard focus, so
    // the name and role belong on the parent and not on the box.
    toolkit::setAccessible(*row->get_parent(), page.title, ATK_ROLE_LIST_ITEM);
  }
  _entries->signal_row_activated().connect(
      [this](Gtk::ListBoxRow* row) { _select(static_cast<std::size_t>(row->get_index())); });
  drawer->pack_start(*_entries, true, true);

  _bodySlot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  _flap = hdy_flap_new();
  // Always folded, the drawer slides over the page at any window width instead of taking room
  // beside it. Being modal, it closes on a click outside.
  hdy_flap_set_fold_policy(HDY_FLAP(_flap), HDY_FLAP_FOLD_POLICY_ALWAYS);
  hdy_flap_set_modal(HDY_FLAP(_flap), TRUE);
  hdy_flap_set_swipe_to_open(HDY_FLAP(_flap), TRUE);
  hdy_flap_set_swipe_to_close(HDY_FLAP(_flap), TRUE);
  hdy_flap_set_reveal_flap(HDY_FLAP(_flap), FALSE);
  // libhandy is a C library, so it is given the underlying GTK objects. From here on the flap
  // holds the drawer and the body slot.
  hdy_flap_set_flap(HDY_FLAP(_flap), GTK_WIDGET(drawer->gobj()));
  hdy_flap_set_content(HDY_FLAP(_flap), GTK_WIDGET(_bodySlot->gobj()));
  // The wrapper lets the C widget be packed like a gtkmm one. _flap keeps the plain pointer for
  // the hdy calls and is valid as long as this screen holds the widget.
  pack_start(*Gtk::manage(Glib::wrap(_flap)), true, true);
  _select(0);
  show_all_children();
}

// Runs once from the constructor and then for each activated row. Activating the current row again
// builds its page anew. An index beyond the list makes at() throw.
void DebugScreen::_select(std::size_t index) {
  _selected = index;
  const DebugPage& page = debugPages().at(index);
  _title->set_text(page.title);
  // Emptying the slot first keeps it at one page at most, which body() relies on when it returns
  // the front child.
  for (Gtk::Widget* child : _bodySlot->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
  Gtk::Widget* view = nullptr;
  // The numbers follow the order of debugPages, so reordering that list means reordering the
  // cases. An entry added there without a case of its own would open the finished list under the
  // new title.
  switch (index) {
    case 0: view = Gtk::manage(new RiveShowcaseScreen(_clock)); break;
    case 1: view = Gtk::manage(new mydrivingschool::BorderCheckMapWidget(network::mapTileSource(), _clock)); break;
    case 2: view = Gtk::manage(new GateDebugScreen()); break;
    // The callback refers to this screen, which also holds the page in its body slot.
    default: view = Gtk::manage(new mydrivingschool::FinishedListScreen(contactSchool(*this, _provider))); break;
  }
  toolkit::setAccessibleName(*view, "Debug-Seite " + page.title);
  _bodySlot->pack_start(*view, true, true);
  // The constructor's show_all_children does not reach pages chosen later, so each page is shown
  // here.
  view->show_all();
  // Keeps the highlight in step when the call did not come from a row, as at the start. Selecting
  // a row in code does not emit row_activated, so this does not call _select again.
  _entries->select_row(*_entries->get_row_at_index(static_cast<int>(index)));
  hdy_flap_set_reveal_flap(HDY_FLAP(_flap), FALSE);
}

const Gtk::Widget* DebugScreen::body() const {
  auto children = _bodySlot->get_children();
  return children.empty() ? nullptr : children.front();
}

// Asks the flap itself instead of keeping a flag, so a drawer opened or closed by a swipe is
// reported correctly.
bool DebugScreen::drawerOpen() const { return hdy_flap_get_reveal_flap(HDY_FLAP(_flap)); }

void DebugScreen::openDrawer() { hdy_flap_set_reveal_flap(HDY_FLAP(_flap), TRUE); }

// Null when the environment does not offer the entry, so the caller has to check before adding it.
// The condition is read once, when the entry is made. The button is managed and belongs to the
// container it is added to.
Gtk::Widget* makeDebugSettingsEntry() {
  if (!debugEntryVisible()) return nullptr;
  auto* entry = Gtk::manage(new Gtk::Button());
  entry->set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* icon = Gtk::manage(new Gtk::Image());
  icon->set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  row->pack_start(*icon, false, false);
  auto* title = plain(intl::intl("Debug"));
  title->set_xalign(0);
  row->pack_start(*title, true, true);
  entry->add(*row);
  toolkit::setAccessible(*entry, title->get_text(), ATK_ROLE_PUSH_BUTTON);
  // Goes by route and not by screen, so the entry needs no provider; the page comes from what
  // registerDebugPage stored for this route.
  entry->signal_clicked().connect([] { frame::AppNavigator::pushNamed(frame::NavigationRoute::debug); });
  entry->show_all();
  return entry;
}

// The stored function keeps a reference to the provider, which must live as long as the route can
// be opened. Each call builds a new screen, starting at the first page, and the route's argument
// is ignored.
void registerDebugPage(provider::ApiProvider& provider) {
  frame::RouteGenerator::setPage(frame::NavigationRoute::debug, [&provider](const std::any&) -> Gtk::Widget* {
    return Gtk::manage(new DebugScreen(provider));
  });
}

}  // namespace debug
