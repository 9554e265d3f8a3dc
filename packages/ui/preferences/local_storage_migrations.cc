#include "ui/preferences/local_storage_migrations.h"

#include <utility>

namespace ui {

namespace {

// In this order: dialog seen-flags, exam computer, appearance and question screen.
constexpr std::pair<const char*, const char*> kRenames[] = {
    {"dialog_DialogOption.homescreen", "dialog_homescreen"},
    {"dialog_DialogOption.goalSettings", "dialog_goal_settings"},
    {"dialog_DialogOption.progressScreen", "dialog_progress_screen"},
    {"dialog_DialogOption.logbook", "dialog_logbook"},
    {"dialog_DialogOption.backgroundPerm", "dialog_background_perm"},
    {"dialog_DialogOption.notificationPermission", "dialog_notification_permission"},
    {"dialog_DialogOption.questionCatalog", "dialog_question_catalog"},
    {"activated", "exam_activated"},
    {"password", "exam_password"},
    {"examCode", "exam_code"},
    {"themeMode", "theme_mode"},
    {"backgroundPerm", "background_perm"},
    {"questionScreenFontSize", "question_screen_font_size"},
    {"questionScreenAnimation", "question_screen_animation"},
    {"questionScreenTts", "question_screen_tts"},
    {"questionScreenTtsSpeed", "question_screen_tts_speed"},
};

async::Task<void> renameOldKeys(std::shared_ptr<PreferenceStore> store) {
  for (const auto& [oldKey, newKey] : kRenames) {
    auto value = store->get(oldKey);
    if (!value) continue;
    // Each value moves with the setter of its own kind; other kinds are not copied.
    if (secretPreferenceKeys().contains(newKey)) {
      // A credential: the clear copy goes only once the secret store holds it, else it waits in
      // the file under its new key for a start with a secret store.
      if (value->is_string()) co_await store->adoptSecret(newKey, std::string(value->get_string()));
    } else if (value->is_bool()) {
      co_await store->setBool(newKey, value->get_bool());
    } else if (value->is_string()) {
      co_await store->setString(newKey, std::string(value->get_string()));
    } else if (value->is_int64()) {
      co_await store->setInt(newKey, value->get_int64());
    } else if (value->is_double()) {
      co_await store->setDouble(newKey, value->get_double());
    }
    co_await store->remove(oldKey);
  }
}

}  // namespace

const PreferenceMigrations& localStorageMigrations() {
  static const PreferenceMigrations table = {{1, &renameOldKeys}};
  return table;
}

}  // namespace ui
