/*
 * Opens the questions named by a link in a full-window page, whether the link came with the
 * program start or while it runs. ProgramAppLinks holds the start link and passes later ones to
 * its listeners; AppLinkNavigationService takes links from a facility and hands them to navigate,
 * which builds the screen through parseRouteToWidget and pushes it, or shows a snack bar when
 * there is none. Both sides use the maker address in ServiceState, so it must be set before
 * setStartArguments picks a link by it.
 */
#include "screens/app_links/app_link_navigation.h"

#include <exception>
#include <utility>

#include "frame/routes.h"
#include "intl/intl_localizations.h"
#include "platform/toolkit/navigator.h"
#include "provider/api/api_provider.h"
#include "screens/question/question_screen.h"
#include "ui/log/logger.h"
#include "widgets/tavik/tavik_snack_bar.h"

namespace app_links {

namespace {

const ui::Logger kAppLinkNavigationLog("app_links");

// One instance for the whole program. `initialHandled` lets the start link be handled once, and
// `screen`, when set, builds the page in place of sessionScreen.
struct ServiceState {
  bool initialHandled = false;
  std::string makerAddress;
  LinkedQuestionsScreen screen;
};

ServiceState& state() {
  static auto* value = new ServiceState();
  return *value;
}

Gtk::Widget* sessionScreen(provider::ApiProvider& provider, LinkedQuestions linked) {
  screens::question::QuestionSessionInputs inputs;
  inputs.mode = linked.correctPreview ? frame::QuestionScreenMode::tavikCorrectPreview : frame::QuestionScreenMode::tavik;
  inputs.shuffle = false;
  inputs.withAdditionalQuestions = linked.reorder;
  inputs.currentTry = 0;
  for (const auto& question : linked.questions) inputs.questions.push_back({question, nullptr});
  // A managed widget belongs to the container that takes it, so nothing here deletes it.
  return Gtk::manage(new screens::question::QuestionScreen(provider, std::move(inputs)));
}

// The session screen comes in as a full-window page over the one that showed the link.
class LinkedScreenRoute : public toolkit::Route {
 public:
  explicit LinkedScreenRoute(Gtk::Widget* page) : _page(page) {}
  // Hands out the widget made before the push rather than building a new one, so a route serves
  // for one showing of its page.
  Gtk::Widget* buildPage(toolkit::Navigator&) override { return _page; }

 private:
  Gtk::Widget* _page;
};

}  // namespace

void ProgramAppLinks::deliver(const std::string& link) {
  auto listeners = _listeners;  // a listener may cancel itself
  // The loop runs over a copy, so a listener cancelled by an earlier one during this delivery
  // still gets this link.
  for (auto& [id, listener] : listeners) listener(link);
}

void ProgramAppLinks::setStartArguments(const std::vector<std::string>& arguments) {
  _initial = linkAmongArguments(arguments, state().makerAddress);
}

std::optional<std::string> ProgramAppLinks::takeSignInLink() {
  // A link without a ticket stays stored for initialLink. A sign-in link is removed as it is
  // taken, so this must run before initialLink, or the same link would also be tried as a question
  // link.
  if (!_initial || !frame::RouteGenerator::ticketOf(*_initial)) return std::nullopt;
  return std::exchange(_initial, std::nullopt);
}

// Returns the link without clearing it; handling it just once is left to the `initialHandled`
// flag.
async::Task<std::optional<std::string>> ProgramAppLinks::initialLink() { co_return _initial; }

async::Subscription ProgramAppLinks::listen(std::function<void(const std::string&)> onLink,
                                            std::function<void(const std::string&)>) {
  // The id grows with each listener and is not reused, so a cancellation removes exactly its own
  // entry. The error callback has no name because this source does not call it.
  const int id = _next++;
  _listeners.push_back({id, std::move(onLink)});
  return async::Subscription(
      [this, id] { std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; }); });
}

async::Task<void> AppLinkNavigationService::handleInitialUri(std::function<Gtk::Widget*()> context,
                                                             provider::ApiProvider& provider, AppLinkFacility& facility) {
  // The flag is set before the first wait, so a second call returns at once even while the first
  // is still waiting. A failed read does not reset it.
  if (std::exchange(state().initialHandled, true)) co_return;
  std::optional<std::string> link;
  try {
    link = co_await facility.initialLink();
  } catch (const std::exception& error) {
    kAppLinkNavigationLog.info(std::string("Failed to get initial uri: ") + error.what());
    co_return;
  }
  kAppLinkNavigationLog.debug("Initial uri received: " + link.value_or("null"));
  if (!link) co_return;
  // The widget is asked for after the wait, because the one shown earlier may be gone by now. With
  // none, the link is dropped silently.
  if (Gtk::Widget* widget = context()) navigate(*widget, provider, *link);
}

async::Subscription AppLinkNavigationService::handleIncomingLinks(std::function<Gtk::Widget*()> context,
                                                                  provider::ApiProvider& provider,
                                                                  AppLinkFacility& facility) {
  return facility.listen(
      [context, &provider](const std::string& link) {
        kAppLinkNavigationLog.info("Received uri: " + link);
        if (Gtk::Widget* widget = context()) navigate(*widget, provider, link);
      },
      [](const std::string& error) { kAppLinkNavigationLog.info("Error received: " + error); });
}

Gtk::Widget* AppLinkNavigationService::parseRouteToWidget(provider::ApiProvider& provider, const std::string& link) {
  auto parsed = parseQuestionLink(link, state().makerAddress);
  if (!parsed) return nullptr;
  const auto& catalogue = provider.questionCalculator.catalogQuestions();
  // Built in catalogue order, so a position in `numbers` is also the position of that question in
  // `catalogue`.
  std::vector<std::string> numbers;
  numbers.reserve(catalogue.size());
  for (const auto& question : catalogue) numbers.push_back(std::to_string(question->number));
  LinkedQuestions linked;
  for (std::size_t position : selectLinkedQuestions(numbers, parsed->numbers))
    linked.questions.push_back(catalogue[position]);
  // A readable link whose questions are all unknown ends like an unreadable one: null, which
  // navigate answers with the snack bar.
  if (linked.questions.empty()) return nullptr;
  std::string opened;
  for (const auto& question : linked.questions) opened += (opened.empty() ? "" : ",") + std::to_string(question->number);
  kAppLinkNavigationLog.info("Link opens the questions " + opened);
  linked.reorder = parsed->reorder;
  linked.correctPreview = parsed->correctPreview;
  // A builder that was set takes precedence over the session screen.
  return state().screen ? state().screen(std::move(linked)) : sessionScreen(provider, std::move(linked));
}

void AppLinkNavigationService::navigate(Gtk::Widget& context, provider::ApiProvider& provider, const std::string& link) {
  toolkit::Navigator* navigator = toolkit::Navigator::of(context);
  // Without a navigator the link is not parsed at all, so no screen is built that nothing would
  // take over.
  Gtk::Widget* screen = navigator ? parseRouteToWidget(provider, link) : nullptr;
  if (screen) {
    navigator->push(std::make_unique<LinkedScreenRoute>(screen));
    return;
  }
  tavik::showTavikSnackbar(context, intl::intl("Dieser Link konnte nicht geöffnet werden."));
}

void AppLinkNavigationService::setMakerAddress(std::string address) { state().makerAddress = std::move(address); }
void AppLinkNavigationService::setScreenBuilder(LinkedQuestionsScreen builder) { state().screen = std::move(builder); }
// Clears the start-link flag and the builder; the maker address stays as it was set.
void AppLinkNavigationService::resetForTesting() {
  state().initialHandled = false;
  state().screen = nullptr;
}

}  // namespace app_links
