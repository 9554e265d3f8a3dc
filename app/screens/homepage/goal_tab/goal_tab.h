// The goal pages: the goal overview (route `homepageOverview`) with the progress towards the
// student's goal, and the goal settings (route `goalSettingTab`) with what the goal is made of.
// Both follow the data provider. Also the keys of the one-time dialogs of the home page and the
// goal pages.
#pragma once

#include <gtkmm/box.h>

#include <string>

#include "models/models/catalog.h"
#include "platform/toolkit/state_view.h"
#include "ui/preferences/preference.h"
#include "widgets/home/learning_tab_links.h"
#include "widgets/home/learning_streak_chip.h"

namespace provider {
class ApiProvider;
}

namespace home {
class LearnRecommendedCard;
}

namespace homepage::goal_tab {

// Dialogs shown once.
inline const ui::SeenDialogPreference dialogHomescreen{"dialog_homescreen"};
inline const ui::SeenDialogPreference dialogNotificationPermission{"dialog_notification_permission"};
inline const ui::SeenDialogPreference dialogGoalSettings{"dialog_goal_settings"};
inline const ui::SeenDialogPreference dialogProgressScreen{"dialog_progress_screen"};
// Shown again whenever the catalogues or their versions change (see selectedQuestionCatalogKey).
inline const ui::SeenKeyDialogPreference dialogSelectedQuestionCatalog{"dialog_selected_question_catalog"};

// The key text of the catalogue dialog: each catalogue's designation followed by the valid-from
// days ("dd.MM.yyyy", local) of its versions, all joined with blanks.
std::string selectedQuestionCatalogKey(const records::List<models::V2QuestionCatalog>& catalogs);

class GoalTab : public Gtk::Box {
 public:
  // `provider` must outlive the page.
  explicit GoalTab(provider::ApiProvider& provider, home::LearningTabLinks links = {});

 private:
  Gtk::Widget* _build();

  provider::ApiProvider& _provider;
  home::LearningTabLinks _links;
  // The practice card shown, read while the next page is built: the student's choice carries over.
  home::LearnRecommendedCard* _recommended = nullptr;
  toolkit::StateView _view;
};

class GoalSettingsTab : public Gtk::Box {
 public:
  explicit GoalSettingsTab(provider::ApiProvider& provider);

 private:
  Gtk::Widget* _build();

  provider::ApiProvider& _provider;
  toolkit::StateView _view;
};

// Puts the two pages behind their routes; `links` serve the overview's cards.
void registerGoalPages(provider::ApiProvider& provider, home::LearningTabLinks links = {});

}  // namespace homepage::goal_tab
