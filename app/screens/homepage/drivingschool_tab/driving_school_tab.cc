/*
 * Builds the driving school page: an app bar, a slot for the voting card, a row of tab buttons and
 * a body that holds either a status view or the stack of tab pages. Each change of the provider
 * runs _update, which starts the loads that are due, makes the tabs once the education is there,
 * adds those that depend on the shop once its load has ended, and then refreshes bar, row and
 * body. The bar and the row remember a text key of what they show and are rebuilt only when it
 * differs. _tabs and _tabPages run in parallel, and _selected is an index into both, so the three
 * have to change together. A tab's page is created when the tab is first selected.
 */
#include "screens/homepage/drivingschool_tab/driving_school_tab.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <utility>

#include "frame/appearance.h"
#include "frame/theme.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_focus.h"
#include "provider/api/api_provider.h"
#include "provider/live_voting/live_voting_api.h"
#include "screens/homepage/drivingschool_tab/booking_entry.h"
#include "screens/homepage/drivingschool_tab/calendar_export_dialog.h"
#include "screens/homepage/drivingschool_tab/education_calendar.h"
#include "screens/homepage/drivingschool_tab/student_appointments_tab.h"
#include "screens/homepage/drivingschool_tab/student_messages_tab.h"
#include "screens/homepage/drivingschool_tab/student_payments_tab.h"
#include "screens/homepage/drivingschool_tab/student_practical_tab.h"
#include "screens/homepage/drivingschool_tab/student_theoretical_tab.h"
#include "screens/homepage/drivingschool_tab/student_todo_tab.h"
#include "screens/homepage/settings_tab/driving_school_info_screen.h"
#include "screens/live_voting/live_voting_list.h"
#include "ui/log/logger.h"
#include "ui/widgets/page_routes.h"
#include "ui/widgets/simple_network_image.h"
#include "ui/widgets/streamable_badge.h"
#include "utils/network/dialogs.h"
#include "widgets/home/driving_school_colors.h"
#include "widgets/tavik/basic_layout.h"
#include "widgets/tavik/error_screen.h"
#include "widgets/tavik/material_icons.h"
#include "widgets/tavik/simple_app_bar.h"

namespace homepage::drivingschool_tab {

namespace {

Gtk::Button* iconButton(const std::string& icon, const std::string& tooltip, std::function<void()> onPressed,
                        toolkit::Color color) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->add(*tavik::iconImage(icon, 24, color));
  button->set_tooltip_text(tooltip);
  toolkit::setAccessible(*button, tooltip, ATK_ROLE_PUSH_BUTTON);
  // An empty callback leaves the click unconnected, for a caller whose handler needs the finished
  // button itself, as makeDrivingSchoolContactButton does.
  if (onPressed) button->signal_clicked().connect(std::move(onPressed));
  return button;
}

Gtk::Label* styledLabel(const std::string& text, const std::string& styleClass) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_line_wrap(true);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_max_width_chars(48);
  if (!styleClass.empty()) label->get_style_context()->add_class(styleClass);
  return label;
}

// The navigator is looked up from the widget at the moment of the press; where there is none,
// nothing happens and the page is not built.
void pushPage(Gtk::Widget& from, std::function<Gtk::Widget*()> build) {
  if (auto* navigator = toolkit::Navigator::of(from)) navigator->push(std::make_unique<ui::FadePageRoute>(std::move(build)));
}

Gtk::Widget* pageFor(TabPage page, provider::ApiProvider& provider) {
  if (page == TabPage::studentAppointments) return makeStudentAppointmentsTab(provider);
  if (page == TabPage::studentTodo) return makeStudentTodoTab(provider);
  if (page == TabPage::studentMessages) return makeStudentMessagesTab(provider);
  if (page == TabPage::studentPayments) return makeStudentPaymentsTab(provider);
  if (page == TabPage::studentPractical) return makeStudentPracticalTab(provider);
  if (page == TabPage::studentTheoretical) return makeStudentTheoreticalTab(provider);
  // The other sub-tabs' pages come with their own work; until then they show nothing.
  auto* empty = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  empty->show();
  return empty;
}

// The name comes from the enum's number, so it stays the same when a tab moves to another index,
// and it is unique in the stack as long as no page occurs twice among the tabs.
std::string pageName(TabPage page) { return "page-" + std::to_string(static_cast<int>(page)); }

}  // namespace

Gtk::Widget* makeDrivingSchoolContactButton(provider::ApiProvider& provider, toolkit::Color color) {
  auto* button = iconButton("phone", intl::intl("Fahrschule kontaktieren"), {}, color);
  button->signal_clicked().connect([button, &provider] {
    pushPage(*button, [&provider] { return settings_tab::makeDrivingSchoolInfoScreen(provider, false); });
  });
  return button;
}

DrivingSchoolTab::DrivingSchoolTab(provider::ApiProvider& provider, frame::ThemeUseWhitelabelPreferenceNotifier& whitelabel,
                                   DrivingSchoolTargetTab& target)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _whitelabel(whitelabel), _target(target) {
  get_style_context()->add_class("tavik-scaffold");
  pack_start(_appBarSlot, false, false);
  pack_start(_votingSlot, false, false);
  pack_start(_tabRowSlot, false, false);
  pack_start(_body, true, true);
  // The slot is the overlay's base layer and gets swapped by _showBody; the booking button added
  // below floats above it and survives those swaps.
  _body.add(_bodySlot);
  _pages.set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
  _pages.set_transition_duration(300);
  _pages.set_vexpand(true);

  const std::string bookLabel = intl::intl("Fahrlektion buchen");
  auto* bookRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  bookRow->pack_start(*tavik::iconImage("event", 20), false, false);  // in the button's text colour
  bookRow->pack_start(*Gtk::manage(new Gtk::Label(bookLabel)), false, false);
  _bookingButton.add(*bookRow);
  _bookingButton.get_style_context()->add_class("suggested-action");
  _bookingButton.get_style_context()->add_class("tavik-fab");
  _bookingButton.set_halign(Gtk::ALIGN_END);
  _bookingButton.set_valign(Gtk::ALIGN_END);
  _bookingButton.set_margin_end(16);
  _bookingButton.set_margin_bottom(16);
  // Keeps the show_all calls on this page from revealing the button; _showBody alone decides
  // whether it is visible.
  _bookingButton.set_no_show_all(true);
  toolkit::setAccessible(_bookingButton, bookLabel, ATK_ROLE_PUSH_BUTTON);
  _bookingButton.signal_clicked().connect([this] { openBookingScreen(*this, _provider); });
  // Because of no_show_all on the button, a show_all from outside does not reach its content
  // either, so the row is shown here.
  bookRow->show_all();
  _body.add_overlay(_bookingButton);
  toolkit::tabInPlaceOrder(_body);

  _subscriptions.add(_provider.addListener([this] { _update(); }));
  _subscriptions.add(_whitelabel.addListener([this] { _fillAppBar(); }));
  // The colours are written into icons and labels when these are made, so a change of theme has to
  // go through both fill methods; their keys contain the colours.
  _subscriptions.add(frame::themePreferenceProvider().addListener([this] {
    _fillAppBar();
    _fillTabRow();
  }));
  _subscriptions.add(_target.addListener([this] { _applyTarget(); }));
  // Data may already be there when the page is made, so the first pass does not wait for a
  // notification.
  _update();
  show_all();
  _applyTarget();
}

DrivingSchoolTab::~DrivingSchoolTab() = default;

void DrivingSchoolTab::_startLoads() {
  // _educationRequested stops a failed load from being started again by each later notification.
  // It is reset only once an education has arrived, so after a failure the way on is the retry
  // button, while an education that is dropped later is loaded anew.
  if (!_provider.education && !_provider.educationLoading && !_educationRequested) {
    _educationRequested = true;
    // The coroutine gets what it needs as a parameter and captures nothing: parameters live in the
    // coroutine's frame, while captures would be gone with the temporary lambda at the first
    // suspension.
    async::spawn([](auto reload) -> async::Task<void> {
      try {
        co_await std::move(reload);
      } catch (const std::exception& error) {
        ui::Logger().debug(std::string("education not loaded: ") + error.what());
      }
    }(_provider.getV2StudentEducation()));
  }
  if (_provider.education) _educationRequested = false;
  // One shop load for each student id: the id is noted before the load starts, so notifications
  // that arrive meanwhile do not start a second one, and another student's id starts a new one.
  if (!_provider.student || _shopLoadedFor == _provider.student->id) return;
  _shopLoadedFor = _provider.student->id;
  async::spawn([](DrivingSchoolTab* self, provider::ApiProvider& p, async::LivenessGuard alive) -> async::Task<void> {
    bool failed = false;
    try {
      co_await p.getV2StudentShop();
    } catch (const std::exception& error) {
      // The payments and to-do tests then see no shop; the payments sub-tab says so.
      ui::Logger().debug(std::string("shop not loaded: ") + error.what());
      failed = true;
    }
    // The guard is tested first, so self is not touched once the page is gone. The exchange lets
    // only the first load to end set _shopFailed and run _update; a later load, for another
    // student id, leaves both alone.
    if (alive && !std::exchange(self->_shopSettled, true)) {
      self->_shopFailed = failed;
      self->_update();
    }
    // Works on the provider alone, so it also runs when the page was closed in the meantime; the
    // provider must outlive this coroutine.
    if (p.isFeatureEnabled(provider::features::drivingLessonBooking)) co_await p.preloadBooking();
  }(this, _provider, _liveness.guard()));
}

void DrivingSchoolTab::_update() {
  _startLoads();
  // The order matters: _addShopTabs extends the list that _buildTabs makes. If the shop ends
  // before the education arrives, its tabs wait, and both steps then run in the same pass. The
  // fill methods come last because they read the finished list.
  if (!_tabsMade && _provider.education) _buildTabs();
  if (_tabsMade && _shopSettled && !_shopTabsAdded) _addShopTabs();
  _fillAppBar();
  _fillTabRow();
  _showBody();
}

void DrivingSchoolTab::_buildTabs() {
  _tabsMade = true;
  // A slow shop holds back none of the sub-tabs that do not read it.
  _tabs = tabsBeforeShop(_provider);
  _tabPages.clear();
  for (const auto& tab : _tabs) {
    // Only an empty box for now; _ensurePage fills it when its tab is selected, so tabs nobody
    // opens build no page.
    auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    _pages.add(*holder, pageName(tab.page));
    _tabPages.push_back(holder);
  }
  if (!_tabs.empty()) {
    // Must come before set_visible_child: a GTK stack switches only to a child that is itself
    // visible, and _ensurePage is what shows the holder.
    _ensurePage(_selected);
    _pages.set_visible_child(*_tabPages[_selected]);
  }
  _addVotingCard();
  _applyTarget();
}

void DrivingSchoolTab::_addShopTabs() {
  // Set before the early return below, because _showBody reads it to tell a list still waiting for
  // the shop from one that stays empty.
  _shopTabsAdded = true;
  std::vector<TabInfo> next = tabsWithShop(_tabs, _provider, _shopFailed);
  if (next.size() == _tabs.size()) return;
  const bool selected = _selected < _tabs.size();
  // Remembers the page and not the index, since new tabs may be placed in front of it. With tabs
  // A, B and B selected at 1, a new list A, S, B moves _selected to 2 and the same page stays in
  // view.
  const TabPage selectedPage = selected ? _tabs[_selected].page : TabPage{};
  std::vector<Gtk::Widget*> pages;
  for (std::size_t i = 0; i < next.size(); ++i) {
    Gtk::Widget* holder = nullptr;
    // A tab that existed before keeps its holder, and with it a page already built and whatever
    // the user has done in it.
    for (std::size_t j = 0; j < _tabs.size() && !holder; ++j)
      if (_tabs[j].page == next[i].page) holder = _tabPages[j];
    if (!holder) {
      holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
      _pages.add(*holder, pageName(next[i].page));
    }
    // The stack slides in the row's order.
    gtk_container_child_set(GTK_CONTAINER(_pages.gobj()), holder->gobj(), "position", static_cast<int>(i), nullptr);
    pages.push_back(holder);
    if (selected && next[i].page == selectedPage) _selected = i;
  }
  // Replaced only after the loop, which looks up the old holders by their index in the old lists.
  _tabs = std::move(next);
  _tabPages = std::move(pages);
  // Nothing was selected while the list was empty. As the sizes differ, the new list then has at
  // least one tab and index 0 is valid.
  if (!selected) {
    _selected = 0;
    _ensurePage(0);
    _pages.set_visible_child(*_tabPages[0]);
  }
  // Needed again here: with no tabs at first, _buildTabs could not add the card. If it did, the
  // existing _votingApi makes this call do nothing.
  _addVotingCard();
  _applyTarget();
}

void DrivingSchoolTab::_ensurePage(std::size_t index) {
  if (index >= _tabPages.size()) return;
  auto* holder = dynamic_cast<Gtk::Box*>(_tabPages[index]);
  // A holder with content is left as it is, so selecting a tab again neither rebuilds its page nor
  // loses its state.
  if (!holder || !holder->get_children().empty()) return;
  holder->pack_start(*pageFor(_tabs[index].page, _provider), true, true);
  holder->show_all();
}

void DrivingSchoolTab::_addVotingCard() {
  // Employees see the page without it; it hides itself while no round is open.
  if (_tabs.empty() || _provider.isEmployee() || _votingApi) return;
  // The shared pointer is made from an empty owner and the address of the provider's api, so it
  // counts no references and deletes nothing; the provider has to outlive _votingApi. A set
  // _votingApi also marks the card as added.
  _votingApi = std::make_unique<provider::LiveVotingApi>(
      std::shared_ptr<network::DioParser>(std::shared_ptr<network::DioParser>{}, &_provider.api()));
  _votingSlot.pack_start(
      *Gtk::manage(new live_voting::LiveVotingOpenRoundsCard(*_votingApi, provider::liveVotingRefreshProvider(), _provider)),
      false, false);
}

// Shared by the export button in the bar and the booking button over the body, so both come and go
// with the appointments tab and neither is offered to employees.
bool DrivingSchoolTab::_appointmentsCondition() const {
  return !_tabs.empty() && _selected < _tabs.size() && _tabs[_selected].key == std::string(kAppointmentsTabKey) &&
         !_provider.isEmployee();
}

// The title: the school's name, beside the white label's logo where it has one. A logo is a
// mark, not a name, and a stand-in or a picture still loading says nothing.
Gtk::Widget* DrivingSchoolTab::_title() {
  const auto& student = _provider.student;
  const models::V2DrivingSchool* school = student && student->drivingSchool ? student->drivingSchool.get() : nullptr;
  const std::string name = school ? displayName(*school) : std::string();
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  if (school && school->whiteLabel && _whitelabel.state()) {
    const auto& label = *school->whiteLabel;
    if (label.logo && !label.logo->url.empty()) {
      ui::SimpleNetworkImageOptions options;
      options.height = 16;
      // The width follows the logo's proportions at 16 pixels height, but is at least 16: 200 x 50
      // gives 64, while 50 x 200 would give 4 and becomes 16. Without both measures the width
      // stays unset, which also avoids a division by zero.
      if (label.logo->width > 0 && label.logo->height > 0)
        options.width = std::max(16, static_cast<int>(16.0 * label.logo->width / label.logo->height));
      options.fit = ui::ImageFit::fitHeight;
      auto* logo = Gtk::manage(new ui::SimpleNetworkImage(label.logo->url, options));
      logo->set_valign(Gtk::ALIGN_CENTER);
      row->pack_start(*logo, false, false);
    }
  }
  auto* text = Gtk::manage(new Gtk::Label(name));
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  row->pack_start(*text, false, false);
  row->set_halign(Gtk::ALIGN_START);
  return row;
}

void DrivingSchoolTab::_fillAppBar() {
  const auto theme = home::themeAround(*this);
  const auto& student = _provider.student;
  const models::V2DrivingSchool* school = student && student->drivingSchool ? student->drivingSchool.get() : nullptr;
  // The key holds the name and, only while the white label is switched on, the logo's address, so
  // switching that preference changes the key and renews the title.
  std::string titleKey = school ? displayName(*school) : std::string();
  if (school && school->whiteLabel && _whitelabel.state() && school->whiteLabel->logo)
    titleKey += '\n' + school->whiteLabel->logo->url;
  const std::string barKey = theme.appBarIcon.toCss();
  // Only a new icon colour, or the very first call, rebuilds the bar. The old title slot and
  // export button are deleted with it, so both pointers are set again below before anything uses
  // them.
  if (barKey != _barShown || !_titleSlot) {
    for (auto* child : _appBarSlot.get_children()) _appBarSlot.remove(*child), delete child;
    _barShown = barKey;
    // The new title slot is empty; with the old key kept, an unchanged name would look as if it
    // were already shown and the bar would stay without a title.
    _titleShown.clear();
    tavik::SimpleAppBarOptions bar;
    bar.automaticallyImplyLeading = false;
    _titleSlot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    bar.title = _titleSlot;
    _exportButton = iconButton(
        "add_to_home_screen", intl::intl("Kalender exportieren"), [this] { showCalendarExportDialog(*this, _provider); },
        theme.appBarIcon);
    // Its own show decides whether it stands; the bar's show_all skips what it holds.
    _exportButton->show_all();
    _exportButton->set_no_show_all(true);
    bar.actions.push_back(_exportButton);
    bar.actions.push_back(makeDrivingSchoolContactButton(_provider, theme.appBarIcon));
    _appBarSlot.pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
    _appBarSlot.show_all();
  }
  // Notifications that leave name and logo alone stop here, so the logo's image is not created
  // again each time.
  if (titleKey != _titleShown) {
    _titleShown = titleKey;
    for (auto* child : _titleSlot->get_children()) _titleSlot->remove(*child), delete child;
    auto* title = _title();
    _titleSlot->pack_start(*title, true, true);
    _titleSlot->show_all();
    toolkit::setAccessibleName(*_titleSlot, school ? displayName(*school) : std::string());
  }
  // Outside both comparisons, because selecting another tab changes neither key but does change
  // whether the export is offered.
  _exportButton->set_visible(_provider.education && _appointmentsCondition());
}

void DrivingSchoolTab::_fillTabRow() {
  // A single tab leaves nothing to choose, so the row appears from two tabs on.
  const bool wanted = _provider.student && _provider.education && _tabs.size() >= 2;
  const auto theme = home::themeAround(*this);
  int chatCount = 0;
  for (const auto& notification : _provider.notifications)
    if (notification && notification->notificationTopic == "chat") ++chatCount;
  // The badge follows its count by itself; a row built anew on every change of the data would
  // make it slide and fade in each time.
  std::string shown;
  if (wanted) {
    // Only the presence of unread chats goes into the key, not their number: from 0 to 1 the row
    // is rebuilt to gain the badge, from 1 to 5 it stays.
    shown = theme.primaryColor.toCss() + ' ' + theme.scheme.onSurfaceVariant.toCss() + (chatCount > 0 ? " badge" : "");
    for (const auto& tab : _tabs) {
      const TabLabel label = tab.label();
      shown += '\n' + intl::intl(intl::IntlText(std::string_view(label.text))) + ' ' + label.icon;
    }
  }
  // The second test reads as (row present) == wanted, so the early return is taken only if the
  // slot's state also fits: a row that should be there is there, and one that should not is gone.
  if (shown == _tabRowShown && !_tabRowSlot.get_children().empty() == wanted) {
    _markSelected();
    return;
  }
  _tabRowShown = shown;
  // A row built anew (the badge came or went as the chat was read) keeps the keyboard on the tab
  // that had it; otherwise the focus would fall back to the window's first control.
  std::optional<TabPage> focusedPage;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // The focus may sit on the button or on something inside it. The page is noted instead of the
  // button, since the buttons are deleted next.
  if (Gtk::Widget* focus = window ? window->get_focus() : nullptr)
    for (const auto& tab : _tabButtons)
      if (focus == tab.button || focus->is_ancestor(*tab.button)) focusedPage = tab.page;
  for (auto* child : _tabRowSlot.get_children()) _tabRowSlot.remove(*child), delete child;
  // These entries point to the widgets just deleted, so the list is emptied before any return;
  // _markSelected then finds nothing to recolour.
  _tabButtons.clear();
  if (!wanted) return;
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // Tabs that do not fit scroll sideways and do not force the window wider; vertically the row
  // takes the height it needs.
  scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  row->set_halign(Gtk::ALIGN_START);
  row->get_style_context()->add_class("tavik-tab-row");
  for (std::size_t i = 0; i < _tabs.size(); ++i) {
    const TabLabel label = _tabs[i].label();
    const std::string text = intl::intl(intl::IntlText(std::string_view(label.text)));
    TabButton tab;
    tab.page = _tabs[i].page;
    tab.button = Gtk::manage(new Gtk::Button());
    tab.button->set_relief(Gtk::RELIEF_NONE);
    tab.content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    tab.icon = tavik::iconImage(label.icon, 20, theme.scheme.onSurfaceVariant);
    tab.content->pack_start(*tab.icon, false, false);
    tab.name = Gtk::manage(new Gtk::Label(text));
    tab.name->override_color(Gdk::RGBA(theme.scheme.onSurfaceVariant.toCss()));
    auto* name = tab.name;
    // The label is packed in just one of the two branches: here it is handed to the badge, which
    // goes into the row in its place.
    if (_tabs[i].key == std::string(kMessagesTabKey) && chatCount > 0) {
      auto* badge = Gtk::manage(new ui::StreamableBadge(_provider, true, name, {"chat"}));
      // Room for the whole count beside the text: as wide as the circle and its shadow, so
      // neither covers the last letters, and as tall as the circle, so the row does not cut it.
      // The count is measured again once it sits in the row (fonts and padding come from there)
      // and whenever its text changes.
      auto* circle = &badge->badge();
      auto reserve = [name, circle] {
        constexpr int kShadowAndGap = 6;
        int minimum = 0, width = 0, height = 0;
        circle->get_preferred_width(minimum, width);
        circle->get_preferred_height(minimum, height);
        // Margin and height are written only if they differ, so a style or text signal that leaves
        // the circle's size alone changes nothing. A circle 18 wide, for example, gives a margin
        // of 18 + 6 = 24.
        if (name->get_margin_end() != width + kShadowAndGap) name->set_margin_end(width + kShadowAndGap);
        int requestedWidth = 0, requestedHeight = 0;
        name->get_size_request(requestedWidth, requestedHeight);
        if (requestedHeight != height) name->set_size_request(-1, height);
      };
      reserve();
      circle->signal_style_updated().connect(reserve);
      circle->property_label().signal_changed().connect(reserve);
      tab.content->pack_start(*badge, false, false);
    } else {
      tab.content->pack_start(*name, false, false);
    }
    tab.button->add(*tab.content);
    toolkit::setAccessible(*tab.button, text, ATK_ROLE_PAGE_TAB);
    // The captured index stays right because an added tab lengthens the key, and the whole row is
    // then rebuilt with new indices.
    tab.button->signal_clicked().connect([this, i] { selectTab(i); });
    _tabButtons.push_back(tab);
    row->pack_start(*tab.button, false, false);
  }
  _markSelected();
  scroller->add(*row);
  _tabRowSlot.pack_start(*scroller, false, false);
  _tabRowSlot.show_all();
  // Done last, when the new button is shown and part of the window; before that it could not take
  // the keyboard focus.
  if (focusedPage)
    for (const auto& tab : _tabButtons)
      if (tab.page == *focusedPage) tab.button->grab_focus();
}

// The selection only recolours the row: its buttons stay, and so does the keyboard focus.
void DrivingSchoolTab::_markSelected() {
  const auto theme = home::themeAround(*this);
  // The selected tab keeps the focus and the pointer after a press, so its text must also read
  // on the flat button's hover tint, which the primary colour alone misses on some surfaces.
  constexpr double kHoverTint = 20 / 255.0;
  const auto hoveredOn = [&](toolkit::Color surface) {
    return toolkit::lerpColor(surface.withAlpha(255), theme.scheme.onSurface.withAlpha(255), kHoverTint);
  };
  // Adjusted in two steps: first against the tinted page background, then that result against the
  // tinted card colour.
  const auto selectedColor = frame::readableTint(frame::readableTint(theme.primaryColor,
                                                                     hoveredOn(theme.scaffoldBackground)),
                                                 hoveredOn(theme.cardColor));
  // The lists can differ in length: there are no buttons while the row is not wanted, and
  // _addShopTabs can get here through _applyTarget and selectTab before _fillTabRow has made the
  // buttons for the longer list.
  for (std::size_t i = 0; i < _tabButtons.size() && i < _tabs.size(); ++i) {
    auto& tab = _tabButtons[i];
    const bool selected = i == _selected;
    // The style class records what each button shows, so going from tab 0 to tab 2 repaints just
    // those two. New buttons have no such class and already carry the unselected colour, so only
    // the selected one is painted.
    if (selected == tab.button->get_style_context()->has_class("selected")) continue;
    const auto color = selected ? selectedColor : theme.scheme.onSurfaceVariant;
    if (selected) tab.button->get_style_context()->add_class("selected");
    else tab.button->get_style_context()->remove_class("selected");
    tab.name->override_color(Gdk::RGBA(color.toCss()));
    // The icon's colour is fixed when its image is made, so the image is replaced and not
    // recoloured.
    auto* icon = tavik::iconImage(_tabs[i].label().icon, 20, color);
    if (tab.icon) {
      tab.content->remove(*tab.icon);
      delete tab.icon;
    }
    tab.icon = icon;
    tab.content->pack_start(*icon, false, false);
    // pack_start appends the new icon after the text; this moves it back to the front.
    tab.content->reorder_child(*icon, 0);
    // The row's show_all ran when it was built, so an icon added on a later selection has to be
    // shown by itself.
    icon->show();
  }
}

// Picks one of three views: loading, failed with a button, or failed with a spinner while a retry
// runs. It keeps no reference to what it builds; _showBody deletes the old view and asks for a new
// one.
Gtk::Widget* DrivingSchoolTab::_statusView() {
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_margin_start(24);
  column->set_margin_end(24);
  const toolkit::Color grey(0xFF9E9E9E);
  if (_provider.educationLoading) {
    column->pack_start(*styledLabel(intl::intl("Daten werden geladen"), "title"), false, false);
    auto* note = styledLabel(intl::intl("Dies kann etwas dauern da die Daten vom Server der Fahrschule kommen"),
                             "dim-label");
    column->pack_start(*note, false, false);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    column->pack_start(*spinner, false, false);
    return column;
  }
  column->pack_start(*tavik::iconImage("cloud_off", 64, grey), false, false);
  column->pack_start(*styledLabel(intl::intl("Daten konnten nicht geladen werden"), "title"), false, false);
  column->pack_start(*styledLabel(intl::intl("Möglicherweise ist der Server der Fahrschule momentan nicht erreichbar."),
                                  "dim-label"),
                     false, false);
  // While _retry waits the button is absent, so it cannot be pressed a second time.
  if (_retrying) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    column->pack_start(*spinner, false, false);
    return column;
  }
  const std::string retry = intl::intl("Erneut versuchen");
  auto* button = Gtk::manage(new Gtk::Button());
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  content->pack_start(*tavik::iconImage("refresh", 18, toolkit::Color(0xFFFFFFFF)), false, false);
  content->pack_start(*Gtk::manage(new Gtk::Label(retry)), false, false);
  button->add(*content);
  button->get_style_context()->add_class("suggested-action");
  button->set_halign(Gtk::ALIGN_CENTER);
  toolkit::setAccessible(*button, retry, ATK_ROLE_PUSH_BUTTON);
  button->signal_clicked().connect([this] { async::spawn(_retry()); });
  column->pack_start(*button, false, false);
  return column;
}

async::Task<void> DrivingSchoolTab::_retry() {
  // Taken before the first wait, since the page may be destroyed while the load runs. After the
  // wait no member may be touched until the guard has been tested.
  auto alive = _liveness.guard();
  _retrying = true;
  _showBody();
  const auto failure = (co_await async::tryAwait<std::exception>(_provider.getV2StudentEducation())).error;
  // Comes before the test of the guard because it needs nothing of this page, so a failure is
  // handled even if the page has been closed.
  if (failure) network::DialogExtension::handle(failure);
  if (!alive) co_return;
  _retrying = false;
  // The full pass and not just _showBody: if the education has arrived, the tabs still have to be
  // built.
  _update();
}

void DrivingSchoolTab::_showBody() {
  const bool booking = _appointmentsCondition() && _provider.isFeatureEnabled(provider::features::drivingLessonBooking);
  _bookingButton.set_visible(booking && _provider.education);
  Gtk::Widget* wanted = nullptr;
  // The order of the cases matters: tabs are made only after the education, so testing for an
  // empty list first would show a spinner or "no tabs" where the status view belongs.
  if (!_provider.student) {
    wanted = Gtk::manage(new tavik::ErrorScreen("student is null"));
  } else if (!_provider.education) {
    wanted = _statusView();
  } else if (_tabs.empty() && !_shopTabsAdded) {
    // Every sub-tab this student could have waits for the shop.
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->start();
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    wanted = spinner;
  } else if (_tabs.empty()) {
    wanted = Gtk::manage(new tavik::ErrorScreen("no tabs"));
  }
  auto children = _bodySlot.get_children();
  // With the pages already in place nothing is touched, so notifications do not detach the page
  // the user is working in. The other views are built anew on each call.
  if (!wanted && children.size() == 1 && children.front() == &_pages) return;
  for (auto* child : children) {
    _bodySlot.remove(*child);
    // The stack is a member and only gets detached, so it can return later with its pages; the
    // status views belong to nobody else and are deleted.
    if (child != &_pages) delete child;
  }
  _bodySlot.pack_start(wanted ? *wanted : static_cast<Gtk::Widget&>(_pages), true, true);
  _bodySlot.show_all();
}

// An index out of range is ignored. The page is filled before the stack switches to it; the bar
// and the body follow because the export and booking buttons depend on the selected tab, while the
// row is only recoloured and so keeps its focus.
void DrivingSchoolTab::selectTab(std::size_t index) {
  if (index >= _tabs.size()) return;
  _selected = index;
  _ensurePage(index);
  _pages.set_visible_child(*_tabPages[index]);
  _fillAppBar();
  _markSelected();
  _showBody();
}

void DrivingSchoolTab::_applyTarget() {
  const auto& value = _target.value();
  // Without tabs the target is kept; _buildTabs and _addShopTabs call this again once there are
  // some.
  if (!value || _tabs.empty()) return;
  // A target that is already selected needs no switch, but it is cleared below all the same, so
  // that it does not pull the user back after a later change of tabs.
  if (auto index = targetTabIndex(_tabs, value); index && *index != _selected) selectTab(*index);
  // Cleared on a later turn: the writer may still be delivering it.
  _clearTarget.schedule([this] { _target.set(std::nullopt); });
}

// The returned layout is managed and has no parent yet; the container the caller puts it into
// takes over its lifetime.
Gtk::Widget* makeDrivingSchoolTab(provider::ApiProvider& provider) {
  auto* tab = Gtk::manage(new DrivingSchoolTab(provider, frame::themeUseWhitelabelPreferenceProvider()));
  tavik::BasicLayoutOptions options;
  options.orientations = std::vector<tavik::DeviceOrientation>{tavik::DeviceOrientation::portraitUp,
                                                               tavik::DeviceOrientation::portraitDown,
                                                               tavik::DeviceOrientation::landscapeLeft,
                                                               tavik::DeviceOrientation::landscapeRight};
  auto* layout = Gtk::manage(new tavik::BasicLayout(tab, options, provider, frame::themeUseWhitelabelPreferenceProvider()));
  layout->show_all();
  return layout;
}

}  // namespace homepage::drivingschool_tab
