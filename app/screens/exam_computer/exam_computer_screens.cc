#include "screens/exam_computer/exam_computer_screens.h"

#include <gtk/gtk.h>
#include <handy.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "frame/native_dialog.h"
#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "models/records/instant.h"
#include "platform/async/one_shot.h"
#include "platform/toolkit/accessibility.h"
#include "platform/toolkit/navigator.h"
#include "platform/toolkit/overlay_host.h"
#include "provider/api/api_provider.h"
#include "screens/exam/exam_timeout_notice.h"
#include "screens/exam_computer/exam.h"
#include "screens/exam_computer/password_dialog.h"
#include "screens/sign_in/auth_background.h"
#include "ui/widgets/loadable.h"
#include "ui/widgets/simple_button.h"
#include "ui/widgets/simple_network_image.h"
#include "utils/network/dialogs.h"
#include "widgets/tavik/app_banner.h"
#include "widgets/tavik/banner_dialog.h"
#include "widgets/tavik/simple_app_bar.h"

namespace exam_computer {

namespace {

using frame::AppNavigator;
using frame::NavigationRoute;

Gtk::Widget& dialogContext() { return AppNavigator::navigator(); }

// Navigations run on a later turn, so that the page that asks for one is never destroyed
// inside its own handler.
void later(std::function<void()> work) { Glib::signal_idle().connect_once(std::move(work)); }

ExamHomeRoutes& homeRoutes() {
  static ExamHomeRoutes routes;
  return routes;
}

void installStyle() {
  static bool installed = false;
  if (std::exchange(installed, true)) return;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(R"(
    .exam-home { background-color: @tk_surface; }
    .exam-card { background-color: @tk_primary; border-radius: 16px; padding: 16px; }
    .exam-card-name { color: #FFFFFF; }
    .exam-card-models { color: rgba(255, 255, 255, 0.7); }
    .exam-greeting { background-color: @tk_primary; }
    .exam-greeting-text { color: #FFFFFF; font-size: 60px; font-weight: 600; }
    .exam-greeting-wave { font-size: 90px; }
    .exam-greeting-model { background-color: @tk_surface; border-radius: 16px; }
    .exam-greeting-back, .exam-greeting-back label { color: #FFFFFF; font-size: 20px; font-weight: 500; }
    .exam-manual-button label { font-size: 20px; }
    .exam-password-dialog { border-radius: 16px; }
    .exam-password-error, .exam-field-error { color: #B3261E; }
    .exam-error-bar { background-color: #D32F2F; color: #FFFFFF; }
    .exam-error-bar label { color: #FFFFFF; }
    .exam-settings-exit, .exam-settings-exit label { color: #FF3B30; }
  )");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Label* label(const std::string& text, const char* style = nullptr) {
  auto* l = Gtk::manage(new Gtk::Label(text));
  if (style) l->get_style_context()->add_class(style);
  toolkit::setAccessibleName(*l, text);
  return l;
}

Gtk::Button* textButton(const std::string& text, std::function<void()> action, const char* style = nullptr) {
  auto* button = Gtk::manage(new Gtk::Button(text));
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_halign(Gtk::ALIGN_CENTER);
  if (style) button->get_style_context()->add_class(style);
  toolkit::setAccessibleName(*button, text);
  button->signal_clicked().connect(std::move(action));
  return button;
}

Gtk::Button* iconButton(const std::string& icon, const std::string& tooltip, std::function<void()> action) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  button->set_tooltip_text(tooltip);
  toolkit::setAccessibleName(*button, tooltip);
  button->signal_clicked().connect(std::move(action));
  return button;
}

// One line of a card: one line of text, its font shrunk until it fits the card's width.
class CardLine : public Gtk::Label {
 public:
  CardLine(const std::string& text, const char* style, int fontSize, double lineHeight)
      : Gtk::Label(text), _fontSize(fontSize), _lineHeight(lineHeight) {
    get_style_context()->add_class(style);
    set_xalign(0);
    set_single_line_mode(true);
    toolkit::setAccessibleName(*this, text);
    _apply(fontSize);
  }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Label::get_preferred_width_vfunc(minimum, natural);
    minimum = 0;
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = natural = static_cast<int>(_fontSize * _lineHeight);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::Label::on_size_allocate(allocation);
    // Shrinks the text (never grows it beyond its size) to the allocated width.
    int size = _fontSize;
    auto layout = create_pango_layout(get_text());
    while (size > 6) {
      Pango::FontDescription font = get_pango_context()->get_font_description();
      font.set_absolute_size(size * PANGO_SCALE);
      layout->set_font_description(font);
      int w = 0, h = 0;
      layout->get_pixel_size(w, h);
      if (w <= allocation.get_width()) break;
      --size;
    }
    // Only ever shrinks, so it settles after one pass.
    if (size < _shown) _apply(size);
  }

 private:
  void _apply(int size) {
    _shown = size;
    Pango::AttrList attributes;
    auto font = Pango::Attribute::create_attr_size_absolute(size * PANGO_SCALE);
    attributes.insert(font);
    set_attributes(attributes);
  }
  int _fontSize;
  double _lineHeight;
  int _shown = 0;
};

Gtk::Widget* openExamCard(const std::string& name, const std::string& models, std::function<void()> onTap) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("exam-card");
  toolkit::setAccessibleName(*button, name);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->pack_start(*Gtk::manage(new CardLine(name, "exam-card-name", 30, 1.4)), false, false);
  column->pack_start(*Gtk::manage(new CardLine(models, "exam-card-models", 25, 1.2)), false, false);
  column->set_valign(Gtk::ALIGN_CENTER);
  button->add(*column);
  button->signal_clicked().connect(std::move(onTap));
  return button;
}

// "dd.MM.yyyy" as a local midnight, or none.
std::optional<records::Instant> parseGermanDate(const std::string& text) {
  unsigned day = 0, month = 0;
  int year = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%2u.%2u.%4d%c", &day, &month, &year, &rest) != 3) return std::nullopt;
  GDateTime* local = g_date_time_new_local(year, static_cast<int>(month), static_cast<int>(day), 0, 0, 0);
  if (!local) return std::nullopt;
  // GLib rolls nothing over: a 31 February gives no date at all.
  const bool exact = g_date_time_get_day_of_month(local) == static_cast<int>(day);
  const std::int64_t micros = g_date_time_to_unix(local) * 1000000;
  g_date_time_unref(local);
  if (!exact) return std::nullopt;
  return records::Instant::local(micros);
}

std::string todayText() {
  GDateTime* now = g_date_time_new_from_unix_local(records::now().micros / 1000000);
  gchar* text = g_date_time_format(now, "%d.%m.%Y");
  std::string out = text;
  g_free(text);
  g_date_time_unref(now);
  return out;
}

// The date entry of the birthday check: German, from 1 January 1900 to today, starting today.
async::Task<std::optional<records::Instant>> askBirthdayDialog(Gtk::Widget& context) {
  auto* host = toolkit::OverlayHost::of(context);
  if (!host) co_return std::nullopt;
  struct State {
    std::optional<records::Instant> chosen;
    Gtk::Entry* field = nullptr;
  };
  auto s = std::make_shared<State>();
  auto closing = std::make_shared<async::OneShot>();
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  content->set_size_request(320, -1);
  auto* help = label(intl::intl("Geburtsdatum"), "tavik-dialog-title");
  help->set_xalign(0);
  content->pack_start(*help, false, false);
  auto* fieldLabel = label(intl::intl("Dein Geburtsdatum"));
  fieldLabel->set_xalign(0);
  content->pack_start(*fieldLabel, false, false);
  s->field = Gtk::manage(new Gtk::Entry());
  s->field->set_text(todayText());
  s->field->set_placeholder_text("TT.MM.JJJJ");
  toolkit::setAccessibleName(*s->field, "Dein Geburtsdatum");
  content->pack_start(*s->field, false, false);
  auto submit = [s, host] {
    auto date = parseGermanDate(s->field->get_text());
    const auto earliest = parseGermanDate("01.01.1900");
    if (!date || date->micros < earliest->micros || date->micros > records::now().micros) {
      s->field->get_style_context()->add_class("exam-field-error");
      return;
    }
    s->chosen = date;
    host->closeDialog();
  };
  s->field->signal_activate().connect(submit);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  buttons->set_halign(Gtk::ALIGN_END);
  buttons->pack_start(*textButton(intl::intl("Abbrechen"), [host] { host->closeDialog(); }), false, false);
  buttons->pack_start(*textButton(intl::intl("Geburtsdatum bestätigen"), submit), false, false);
  content->pack_start(*buttons, false, false);
  toolkit::DialogOptions options;
  options.accessibleName = intl::intl("Geburtsdatum");
  host->showDialog(content, options, [closing](std::any) { later([closing] { closing->fire(); }); });
  s->field->grab_focus();
  co_await async::untilFired(closing);
  co_return s->chosen;
}

// The screen wake lock: the window's application keeps the session from idling while the
// home lists exams.
void inhibitIdle(Gtk::Widget& widget) {
  static guint cookie = 0;
  if (cookie) return;
  auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
  if (!window) return;
  GtkApplication* application = gtk_window_get_application(window->gobj());
  if (!application) return;
  cookie = gtk_application_inhibit(application, window->gobj(), GTK_APPLICATION_INHIBIT_IDLE, "Prüfung");
}

}  // namespace

// --- setup ---

class ExamSetupScreen::ScreenUi : public ExamSetupController::Ui {
 public:
  void openFetcher() override {
    later([] { AppNavigator::replaceRouteNamed(NavigationRoute::fetcher); });
  }
  void showFailure(std::exception_ptr failure) override {
    network::ErrorHandler invalid;
    invalid.status = 404;
    invalid.action = [](const boost::json::value&) {
      tavik::showBannerDialog(dialogContext(), intl::intl("Code nicht gültig"),
                              intl::intl("Der Code wurde entweder nicht gefunden oder wurde schon verwendet"),
                              std::string("assets/banner/banner_4_stop_police.webp"));
    };
    network::DialogExtension::handle(failure, {invalid});
  }
  async::Task<bool> askPassword() override { co_return co_await exam_computer::askPassword(dialogContext()); }
};

ExamSetupScreen::ExamSetupScreen(provider::ApiProvider& provider, bool animateIn)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _ui(std::make_shared<ScreenUi>()) {
  installStyle();
  toolkit::setAccessibleName(*this, "Prüfungscomputer einrichten");
  _controller = std::make_shared<ExamSetupController>(provider, _ui);
  auto controller = _controller;
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->get_style_context()->add_class("sign-in-field");
  auto* icon = Gtk::manage(new Gtk::Image());
  icon->set_from_icon_name("computer-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  row->pack_start(*icon, false, false);
  _field = Gtk::manage(new Gtk::Entry());
  _field->set_placeholder_text(intl::intl("Verknüpfungscode"));
  toolkit::setAccessibleName(*_field, "Verknüpfungscode");
  row->pack_start(*_field, true, true);
  auto* field = _field;
  auto enable = [controller, field] { async::spawn(controller->enableComputer(field->get_text())); };
  _field->signal_activate().connect(enable);
  auto* button = Gtk::manage(new ui::SimpleButton(intl::intl("Computer aktivieren"), enable));
  toolkit::setAccessibleName(*button, intl::intl("Computer aktivieren"));
  auto* leave = textButton(intl::intl("Prüfungsmodus verlassen"), [controller] { async::spawn(controller->leaveMode()); },
                           "sign-in-text-button");
  if (auto* child = dynamic_cast<Gtk::Label*>(leave->get_child())) child->set_markup("<b>" + Glib::Markup::escape_text(child->get_text()) + "</b>");
  sign_in::AuthBackgroundOptions options;
  options.maxWidth = 450;
  options.animate = animateIn;
  auto* backdrop = Gtk::manage(new sign_in::AuthBackground({row, button, leave}, options));
  _loadable = Gtk::manage(new ui::Loadable(backdrop));
  pack_start(*_loadable, true, true);
  auto* loadable = _loadable;
  _busyListener = _controller->addListener([loadable, controller] { loadable->setLoading(controller->busy()); });
  show_all();
}

ExamSetupScreen::~ExamSetupScreen() = default;

// --- grid ---

OpenExamGrid::OpenExamGrid(std::vector<Gtk::Widget*> cards) : _cards(std::move(cards)) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_NEVER);
  set_margin_start(16);
  set_margin_end(16);
  set_margin_top(24);
  set_margin_bottom(24);
  _column.set_halign(Gtk::ALIGN_CENTER);
  _column.set_valign(Gtk::ALIGN_CENTER);
  add(_column);
  set_vexpand(true);
}

void OpenExamGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = 0;
}

void OpenExamGrid::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::ScrolledWindow::on_size_allocate(allocation);
  // A hidden page gets no real size; and only a new layout rebuilds the rows, so that the
  // grid never keeps re-laying itself out.
  if (allocation.get_width() <= 1 || allocation.get_height() <= 1) return;
  if (allocation.get_width() == _width && allocation.get_height() == _height) return;
  _width = allocation.get_width();
  _height = allocation.get_height();
  const auto next = openExamGridLayout(_width, _height, static_cast<int>(_cards.size()));
  if (_placed && next.columns == _layout.columns && std::abs(next.cardWidth - _layout.cardWidth) < 0.5 &&
      next.scrolls == _layout.scrolls)
    return;
  _placed = true;
  _layout = next;
  // The home rebuilds (and drops) its grid whenever the provider changes.
  async::post(_liveness.guard(), [this] { _place(); });
}

void OpenExamGrid::_place() {
  for (auto* row : _column.get_children()) {
    auto* box = dynamic_cast<Gtk::Box*>(row);
    for (auto* card : box->get_children()) box->remove(*card);
    _column.remove(*row);
    delete row;
  }
  const int width = static_cast<int>(_layout.cardWidth);
  const int height = static_cast<int>(_layout.cardWidth * kCardRatio);
  Gtk::Box* row = nullptr;
  for (std::size_t i = 0; i < _cards.size(); ++i) {
    if (i % static_cast<std::size_t>(_layout.columns) == 0) {
      row = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
      _column.pack_start(*row, false, false);
    }
    _cards[i]->set_size_request(width, height);
    row->pack_start(*_cards[i], false, false);
  }
  set_policy(Gtk::POLICY_NEVER, _layout.scrolls ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER);
  show_all();
}

// --- home ---

class ExamHomeScreen::ScreenUi : public ExamHomeController::Ui {
 public:
  explicit ScreenUi(provider::ApiProvider& provider) : _provider(provider) {}
  async::Task<bool> askPassword() override { return exam_computer::askPassword(dialogContext()); }
  void openSettings() override {
    auto& provider = _provider;
    ExamSettingsController::Services services;
    services.exitProgram = exitProgram;
    services.clock = clock;
    AppNavigator::navigator().push(std::make_unique<toolkit::FadeRoute>(
        [&provider, services] { return Gtk::manage(new ExamSettingsScreen(provider, services)); }));
  }
  void showFailure(std::exception_ptr failure) override { network::DialogExtension::handle(failure); }
  async::Task<std::optional<records::Instant>> askBirthday() override { return askBirthdayDialog(dialogContext()); }
  void showWrongBirthday() override {
    auto* host = toolkit::OverlayHost::of(dialogContext());
    if (!host) return;
    toolkit::SnackBar bar;
    bar.text = intl::intl("Falsches Geburtsdatum, bitte versuche es erneut.");
    bar.duration = std::chrono::seconds(5);
    bar.styleClass = "exam-error-bar";
    host->showSnackBar(std::move(bar));
  }
  void openGreeting(OpenExam exam, records::List<models::V2ExamModel> models) override {
    auto controller = home.lock();
    if (!controller) return;
    auto& provider = _provider;
    std::weak_ptr<ExamHomeController> weak = controller;
    AppNavigator::navigator().push(std::make_unique<toolkit::FadeRoute>([&provider, weak, exam, models] {
      auto onStart = [weak, exam] {
        if (auto home = weak.lock()) home->startExam(exam);
      };
      return Gtk::manage(new ExamGreetingScreen(onStart, exam.name, models, provider));
    }));
  }
  std::weak_ptr<ExamHomeController> home;
  // The settings end the program the way the home does.
  std::function<void(int)> exitProgram;
  async::Clock* clock = nullptr;

 private:
  provider::ApiProvider& _provider;
};

ExamHomeScreen::ExamHomeScreen(provider::ApiProvider& provider, ExamHomeRoutes routes,
                               std::optional<ExamHomeServices> services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _provider(provider), _ui(std::make_shared<ScreenUi>(provider)) {
  installStyle();
  get_style_context()->add_class("exam-home");
  toolkit::setAccessibleName(*this, "Prüfungscomputer");
  ExamHomeServices given = services ? std::move(*services) : ExamHomeServices::standard();
  // The controller may ask for the wake lock after this screen has gone (a home replaced while
  // its start was still running).
  if (!services)
    given.keepScreenOn = [this, alive = _liveness.guard()] {
      if (alive) inhibitIdle(*this);
    };
  _ui->exitProgram = given.exitProgram;
  _ui->clock = given.clock;
  _controller = std::make_shared<ExamHomeController>(provider, std::move(routes), std::move(given), _ui);
  _ui->home = _controller;
  auto controller = _controller;

  tavik::SimpleAppBarOptions bar;
  bar.automaticallyImplyLeading = false;
  bar.actions.push_back(iconButton("view-refresh-symbolic", intl::intl("Neu laden"),
                                   [controller] { async::spawn(controller->fetchData()); }));
  bar.actions.push_back(iconButton("emblem-system-symbolic", intl::intl("Einstellungen"),
                                   [controller] { async::spawn(controller->openSettings()); }));
  auto* power = iconButton("system-shutdown-symbolic", intl::intl("Abmelden"),
                           [controller] { async::spawn(controller->signOff()); });
  power->set_margin_end(8);
  bar.actions.push_back(power);
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);
  pack_start(_body, true, true);
  _providerListener = provider.addListener([this] { _build(); });
  _build();
  show_all();
}

ExamHomeScreen::~ExamHomeScreen() { _controller->stop(); }

void ExamHomeScreen::_build() {
  for (auto* child : _body.get_children()) {
    _body.remove(*child);
    delete child;
  }
  auto controller = _controller;
  std::string logoUrl;
  if (const auto& computer = _provider.examComputer; computer && computer->drivingSchool && computer->drivingSchool->logo)
    logoUrl = computer->drivingSchool->logo->url;
  Gtk::Widget* logo = nullptr;
  if (!logoUrl.empty()) {
    ui::SimpleNetworkImageOptions options;
    options.width = 500;
    options.fit = ui::ImageFit::contain;
    options.height = 160;
    logo = new ui::SimpleNetworkImage(logoUrl, options);
  } else {
    logo = new tavik::AppBanner(toolkit::Color(0xFF1C1B1F));
  }
  logo->set_halign(Gtk::ALIGN_CENTER);
  _body.pack_start(*logo, true, false);

  const auto exams = _controller->exams();
  _grid = nullptr;
  if (!exams.empty()) {
    std::vector<Gtk::Widget*> cards;
    for (const auto& exam : exams)
      cards.push_back(openExamCard(exam.name, _controller->modelsLine(exam),
                                   [controller, exam] { async::spawn(controller->cardClicked(exam)); }));
    _grid = new OpenExamGrid(std::move(cards));
    _body.pack_start(*_grid, true, true);
  }
  auto* manual = textButton(intl::intl("Manuelle Prüfung"), [controller] { controller->manualExam(); }, "exam-manual-button");
  manual->set_margin_bottom(16);
  _body.pack_start(*manual, true, false);
  _body.show_all();
}

void ExamHomeScreen::on_map() {
  Gtk::Box::on_map();
  // An exam that ran out of time says so here, once its session has given the window back.
  async::post(_liveness.guard(), [this] { screens::exam::ExamTimeoutNotice::showPending(*this); });
  if (std::exchange(_firstBuild, false)) {
    auto controller = _controller;
    async::post(_liveness.guard(), [controller] { controller->firstBuild(); });
    return;
  }
  // Shown again after a page above it closed.
  _controller->shownAgain();
  _build();
}

// --- greeting ---

ExamGreetingScreen::ExamGreetingScreen(std::function<void()> onStart, std::string name,
                                       records::List<models::V2ExamModel> examModels, provider::ApiProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installStyle();
  get_style_context()->add_class("exam-greeting");
  toolkit::setAccessibleName(*this, "Begrüßung");
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_vexpand(true);
  column->pack_start(*label("👋", "exam-greeting-wave"), false, false);
  const std::string hello = intl::intl("Hallo {name}!", {{"name", name}});
  column->pack_start(*label(hello, "exam-greeting-text"), false, false);
  auto* models = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  models->set_halign(Gtk::ALIGN_CENTER);
  models->set_margin_top(32);
  for (const auto& model : examModels) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    card->get_style_context()->add_class("exam-greeting-model");
    card->set_size_request(200, 120);
    const std::string text = provider.localize(model->abbreviations).value_or("");
    auto* abbreviation = label(text, "tavik-dialog-title");
    abbreviation->set_vexpand(true);
    card->pack_start(*abbreviation, true, true);
    if (auto designation = provider.localize(model->designations)) card->pack_start(*label(*designation), false, false);
    models->pack_start(*card, false, false);
  }
  column->pack_start(*models, false, false);
  ui::SimpleButtonOptions buttonOptions;
  buttonOptions.backgroundColor = toolkit::Color(0xFFFFFFFF);
  // On white the kit's label colour (white on primary) would vanish; the exam computer is light.
  buttonOptions.textColor = frame::kColorSchemeLight().primary;
  auto* start = Gtk::manage(new ui::SimpleButton(intl::intl("Prüfung starten"), std::move(onStart), buttonOptions));
  start->set_halign(Gtk::ALIGN_CENTER);
  start->set_size_request(450, -1);
  start->set_margin_top(32);
  toolkit::setAccessibleName(*start, intl::intl("Prüfung starten"));
  column->pack_start(*start, false, false);
  auto* back = textButton(intl::intl("Zurück zur Auswahl"), [] { AppNavigator::navigator().pop(); }, "exam-greeting-back");
  back->set_margin_top(16);
  column->pack_start(*back, false, false);
  pack_start(*column, true, true);
  show_all();
}

// --- settings ---

namespace {

Gtk::Widget* switchRow(const std::string& title, bool on) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->set_margin_top(8);
  auto* text = label(title);
  text->set_xalign(0);
  row->pack_start(*text, true, true);
  auto* toggle = Gtk::manage(new Gtk::Switch());
  toggle->set_active(on);
  // Shows the server's setting; nothing here changes it.
  toggle->set_sensitive(false);
  toggle->set_valign(Gtk::ALIGN_CENTER);
  toolkit::setAccessibleName(*toggle, title);
  row->pack_start(*toggle, false, false);
  return row;
}

Gtk::Widget* actionRow(const std::string& icon, const std::string& title, const std::string& subtitle, bool red,
                       std::function<void()> action) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_relief(Gtk::RELIEF_NONE);
  toolkit::setAccessibleName(*button, title);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* image = Gtk::manage(new Gtk::Image());
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  row->pack_start(*image, false, false);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* titleLabel = label(title);
  titleLabel->set_xalign(0);
  auto* subtitleLabel = label(subtitle);
  subtitleLabel->set_xalign(0);
  texts->pack_start(*titleLabel, false, false);
  texts->pack_start(*subtitleLabel, false, false);
  row->pack_start(*texts, true, true);
  if (red) {
    button->get_style_context()->add_class("exam-settings-exit");
    titleLabel->get_style_context()->add_class("exam-settings-exit");
    subtitleLabel->get_style_context()->add_class("exam-settings-exit");
  }
  button->add(*row);
  button->signal_clicked().connect(std::move(action));
  return button;
}

Gtk::Widget* card(const std::string& headline, std::vector<Gtk::Widget*> rows) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  box->get_style_context()->add_class("tavik-card");
  box->set_margin_top(16);
  auto* title = label(headline, "tavik-card-headline");
  title->set_xalign(0);
  box->pack_start(*title, false, false);
  for (auto* row : rows) box->pack_start(*row, false, false);
  return box;
}

void askChoice(const std::string& title, const std::string& message, const std::string& choice, std::function<void()> action) {
  frame::NativeDialogParams params;
  params.message = message;
  std::vector<frame::NativeDialogOption> options;
  options.push_back({choice, std::move(action)});
  async::spawn(frame::showNativeDialog(dialogContext(), std::move(options), title, std::move(params)));
}

}  // namespace

ExamSettingsScreen::ExamSettingsScreen(provider::ApiProvider& provider, ExamSettingsController::Services services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installStyle();
  get_style_context()->add_class("exam-home");
  toolkit::setAccessibleName(*this, "Einstellungen");
  if (!services.openFetcher)
    services.openFetcher = [] { later([] { AppNavigator::replaceRouteNamed(NavigationRoute::fetcher); }); };
  if (!services.exitProgram) services.exitProgram = ExamHomeServices::standard().exitProgram;
  _controller = std::make_shared<ExamSettingsController>(std::move(services));
  auto controller = _controller;

  tavik::SimpleAppBarOptions bar;
  bar.title = label(intl::intl("Einstellungen"), "tavik-app-bar-title");
  pack_start(*Gtk::manage(new tavik::SimpleAppBar(bar)), false, false);

  const auto& computer = provider.examComputer;
  const std::string name = computer ? computer->name : "";
  auto* nameRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  auto* computerIcon = Gtk::manage(new Gtk::Image());
  computerIcon->set_from_icon_name("computer-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  nameRow->pack_start(*computerIcon, false, false);
  auto* nameLabel = label(name);
  nameLabel->set_xalign(0);
  nameRow->pack_start(*nameLabel, true, true);
  auto* first = card(intl::intl("Prüfungscomputer"),
                     {nameRow,
                      switchRow(intl::intl("Passwortabfrage bei Prüfungsabbruch"), computer && computer->passwordPromptOnExamCancel),
                      switchRow(intl::intl("Passwortabfrage bei manueller Prüfung"), computer && computer->passwordPromptOnManualExam),
                      switchRow(intl::intl("Geburtstagsabfrage bei geplanter Prüfung"), computer && computer->birthdayPromptOnStart)});
  const std::string deactivateMessage = intl::intl(
      "Du kannst optional auch diesen Prüfungscomputer deaktivieren, wenn du diesen Computer regulär zum Lernen verwenden "
      "möchtest.");
  auto* second = card(
      intl::intl("Aktionen"),
      {actionRow("dialog-password-symbolic", intl::intl("Abmelden"), intl::intl("Ändere den Zugangscode für die Prüfung"), false,
                 [controller] {
                   askChoice(intl::intl("Abmelden"),
                             intl::intl("Nachdem du dich abgemeldet hast, musst du den Verknüpfungscode aus dem Dashboard "
                                        "erneut eingeben"),
                             intl::intl("Abmelden"), [controller] { controller->signOff(); });
                 }),
       actionRow("window-close-symbolic", intl::intl("Prüfungsmodus deaktivieren"), intl::intl("Kehre zum normalen Modus zurück"),
                 false,
                 [controller, deactivateMessage] {
                   askChoice(intl::intl("Prüfungsmodus deaktivieren"), deactivateMessage, intl::intl("Deaktivieren"),
                             [controller] { async::spawn(controller->deactivate()); });
                 }),
       actionRow("application-exit-symbolic", intl::intl("App verlassen"), intl::intl("Beende die Anwendung"), true,
                 [controller, deactivateMessage] {
                   askChoice(intl::intl("App schließen"), deactivateMessage, intl::intl("App schließen"),
                             [controller] { controller->quit(); });
                 })});
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_bottom(16);
  column->pack_start(*first, false, false);
  column->pack_start(*second, false, false);
  GtkWidget* clamp = hdy_clamp_new();
  hdy_clamp_set_maximum_size(HDY_CLAMP(clamp), 700);
  gtk_container_add(GTK_CONTAINER(clamp), GTK_WIDGET(column->gobj()));
  auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(scroll->gobj()), clamp);
  pack_start(*scroll, true, true);
  show_all();
}

// --- the data fetcher's ways in ---

void openExamSetup(provider::ApiProvider& provider) {
  AppNavigator::navigator().replace(
      std::make_unique<toolkit::FadeRoute>([&provider] { return Gtk::manage(new ExamSetupScreen(provider, true)); }));
}

void openExamHome(provider::ApiProvider& provider) {
  AppNavigator::navigator().replace(std::make_unique<toolkit::FadeRoute>(
      [&provider] { return Gtk::manage(new ExamHomeScreen(provider, homeRoutes())); }));
}

void setExamHomeRoutes(ExamHomeRoutes routes) { homeRoutes() = std::move(routes); }

}  // namespace exam_computer
