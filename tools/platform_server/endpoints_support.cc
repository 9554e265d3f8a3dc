/*
 * Builds the small values and JSON records that endpoint handlers put in their answers, and looks
 * up the data behind them. Lookups return references or pointers into stored JSON, so a change
 * made through a non-const one edits the record itself. Answer builders work on copies instead. A
 * request that fails a check ends in an HttpError, which leaves handlers free to use results
 * without testing them.
 */
#include "endpoints_support.h"

#include <glib.h>

#include "documents.h"

namespace platform_server {

std::string nowIso() {
  GDateTime* t = g_date_time_new_now_utc();
  gchar* text = g_date_time_format(t, "%Y-%m-%dT%H:%M:%S");
  // Whole milliseconds, cut and not rounded: 123987 microseconds become 123 and are written as
  // ".123Z".
  const int millis = g_date_time_get_microsecond(t) / 1000;
  char fraction[8];
  g_snprintf(fraction, sizeof fraction, ".%03dZ", millis);
  std::string result = std::string(text) + fraction;
  g_free(text);
  g_date_time_unref(t);
  return result;
}

std::string newId() {
  gchar* uuid = g_uuid_string_random();
  std::string id(uuid);
  g_free(uuid);
  return id;
}

std::string fileUrl(std::string_view name) {
  std::string url(kBase);
  url += "/files/";
  url += name;
  return url;
}

json::object& studentOf(Exchange& ex) {
  // A request without an account takes the same 403 path as an account whose student is missing or
  // no object.
  json::value* student = ex.account ? ex.account->if_contains("student") : nullptr;
  if (!student || !student->is_object()) throw HttpError(403, "this account has no student");
  return student->as_object();
}

const json::value& personalDoc(const Exchange& ex, std::string_view name) { return ex.world.personal(name, ex.accountId()); }

json::value& changePersonal(Exchange& ex, std::string_view name) { return ex.world.changePersonal(name, ex.accountId()); }

json::object* findBy(json::array& list, std::string_view key, const json::value& value) {
  for (auto& item : list)
    if (item.is_object())
      if (const json::value* v = item.as_object().if_contains(key); v && *v == value) return &item.as_object();
  return nullptr;
}

const json::object* findBy(const json::array& list, std::string_view key, const json::value& value) {
  // The cast only reuses the search above, which changes nothing; the result is const again.
  return findBy(const_cast<json::array&>(list), key, value);
}

json::object takeBy(json::array& list, std::string_view key, const json::value& value, const std::string& what) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!it->is_object()) continue;
    if (const json::value* v = it->as_object().if_contains(key); v && *v == value) {
      // Moved out before the erase, which destroys the element.
      json::object taken = std::move(it->as_object());
      list.erase(it);
      return taken;
    }
  }
  throw HttpError(404, what + " not found");
}

json::object studentAnswer(const World& world, const json::object& account) {
  // A copy, so the school and the shortened ticket stay out of the stored account.
  json::object student = account.at("student").as_object();
  student["driving_school"] = world.doc("school");
  if (const json::value* ticket = account.if_contains("ticket"); ticket && ticket->is_object()) {
    const auto& t = ticket->as_object();
    student["ticket"] = json::object{{"code", t.at("code")}, {"activated", t.at("activated")}, {"expires", t.at("expires")}};
  }
  return student;
}

bool isDeleted(const json::object& account) {
  // A missing or non-boolean flag counts as not deleted.
  const json::value* deleted = account.if_contains("deleted");
  return deleted && deleted->is_bool() && deleted->get_bool();
}

json::object storeImage(Exchange& ex, const FormPart& part) {
  int width = 0, height = 0;
  if (!pngSize(part.data, width, height)) throw HttpError(400, "the field " + part.name + " is no PNG image");
  const std::string name = ex.world.storeUpload("image/png", part.data);
  // The id is the stored name up to its first dot.
  return json::object{{"id", name.substr(0, name.find('.'))},
                      {"url", fileUrl("uploads/" + name)},
                      {"width", width},
                      {"height", height},
                      {"blur_hash", nullptr},
                      {"size", static_cast<std::int64_t>(part.data.size())}};
}

}  // namespace platform_server
