// The driving-school side of the data provider: the shop, booking with its cache-first warm-up,
// chats and their histories, the signed-in user's employee data and picture uploads. All of it
// goes to the server; nothing is written locally first.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/async/gio_async.h"
#include "provider/api/api_provider.h"
#include "provider/api/read_apply.h"
#include "ui/image/image_codec.h"
#include "ui/log/logger.h"
#include "utils/network/dio.h"

namespace provider {

namespace {

// A finished task for apply callbacks that do their work synchronously but must still hand a task
// to fetchNotifyListeners.
async::Task<void> nothing() { co_return; }

// A multipart form with the one part "file".
network::Multipart fileForm(const std::string& fileName, const std::string& contentType, const std::string& bytes) {
  // The body is joined without searching the bytes for the boundary, so a fresh id in each form is
  // what keeps the two from colliding.
  const std::string boundary = "----tavik-" + newClientId();
  network::Multipart form;
  form.contentType = "multipart/form-data; boundary=" + boundary;
  // Inside the body each boundary line carries two extra leading dashes, and the last one two
  // trailing dashes as well; the header names the boundary without them. The empty line (\r\n\r\n)
  // ends the part's headers, so the file's bytes start right after it.
  form.body = "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName + "\"\r\n" +
              "Content-Type: " + contentType + "\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
  return form;
}

}  // namespace

// Turns the textual employee id into the numeric half of a bookingSlots key. "12" gives 12; a
// missing or empty id gives nullopt, the key for slots without a chosen employee. Text that is not
// wholly a number, such as "12a", or one too large for long long also gives nullopt.
std::optional<std::int64_t> employeeKey(const std::optional<std::string>& employeeID) {
  if (!employeeID || employeeID->empty()) return std::nullopt;
  // strtoll sets errno on overflow but never clears it, so an older error would otherwise reject a
  // good id.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(employeeID->c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// Decodes the picture and encodes it again, so the result is PNG whatever format came in. It
// returns bare PNG bytes; uploadImageFromRam wraps them in the form. Throws when either decoding
// or encoding fails.
std::string multipartFilePngFromBytes(const std::string& bytes) {
  // Through the capped decoder: a drawn or pad signature that announces a huge picture is
  // refused from its header.
  GdkPixbuf* image = ui::decodeImageOnWorker(ui::Bytes(bytes.begin(), bytes.end()));
  gchar* png = nullptr;
  gsize size = 0;
  // A null image short-circuits the save. The first nullptr declines error details, the second
  // ends the variadic option list.
  const bool encoded = image && gdk_pixbuf_save_to_buffer(image, &png, &size, "png", nullptr, nullptr);
  // Released before the throw below, so a failed encoding does not leak the image.
  if (image) g_object_unref(image);
  if (!encoded) throw std::runtime_error("Failed to decode image from ByteData");
  // PNG data contains zero bytes, so the length must be passed; the copy lets the GLib buffer be
  // freed.
  std::string result(png, size);
  g_free(png);
  return result;
}

// ---- shop and booking

async::Task<std::shared_ptr<models::V2StudentShop>> ApiProvider::getV2StudentShop() {
  using Shop = std::shared_ptr<models::V2StudentShop>;
  // The explicit ApiProviderBase:: matters in these fetch lambdas: an unqualified call would reach
  // this override again and recurse without end.
  auto fetch = [this]() -> async::Task<Shop> { return ApiProviderBase::getV2StudentShop(); };
  std::function<async::Task<void>(Shop)> apply = [this](Shop read) { return assign(&shop, std::move(read)); };
  auto guardedRead = fetchNotifyListeners<Shop>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<records::List<models::V2BookingService>> ApiProvider::getV2StudentBookingServices() {
  using Services = records::List<models::V2BookingService>;
  auto fetch = [this]() -> async::Task<Services> { return ApiProviderBase::getV2StudentBookingServices(); };
  std::function<async::Task<void>(Services)> apply = [this](Services read) {
    // Wrapped in an optional so that a loaded but empty list differs from one not loaded yet;
    // _restoreBookingFromCache relies on that difference.
    return assign(&bookingServices, std::optional<Services>(std::move(read)));
  };
  auto guardedRead = fetchNotifyListeners<Services>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<std::shared_ptr<models::V2BookingSlots>> ApiProvider::getV2StudentBookingServicesSlots(
    std::int64_t serviceId, std::optional<std::string> employeeID) {
  using Slots = std::shared_ptr<models::V2BookingSlots>;
  auto fetch = [this, serviceId, employeeID]() -> async::Task<Slots> {
    return ApiProviderBase::getV2StudentBookingServicesSlots(serviceId, employeeID);
  };
  // Service 7 with employee "12" is stored under (7, 12), without an employee under (7, nullopt).
  // The cache restore fills only keys of the second kind.
  const auto key = std::make_pair(serviceId, employeeKey(employeeID));
  std::function<async::Task<void>(Slots)> apply = [this, key](Slots read) {
    bookingSlots[key] = std::move(read);
    return nothing();
  };
  auto guardedRead = fetchNotifyListeners<Slots>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

// Fills the booking state from cached responses while nothing is loaded yet. Everything is
// collected in locals first and published in one go at the end, so listeners are not told of
// services whose cached slots are still being read.
async::Task<void> ApiProvider::_restoreBookingFromCache() {
  try {
    auto policy = network::CustomDioCacheInterceptor::cachedFirst();
    if (bookingServices || !policy) co_return;
    // Taken before the first await, so that a change during any of the waits below shows up in the
    // later comparison.
    const std::int64_t generation = dataGeneration;
    network::RequestOptions options;
    options.cachePolicy = policy;
    using Services = records::List<models::V2BookingService>;
    auto services = co_await api().get<Services>("v2/student/booking/services", {}, options);
    if (!services) co_return;
    std::vector<async::Task<std::optional<std::shared_ptr<models::V2BookingSlots>>>> requests;
    for (const auto& service : *services) {
      requests.push_back(api().get<std::shared_ptr<models::V2BookingSlots>>(
          "v2/student/booking/services/" + api_base::pathSegment(service->id) + "/slots", {}, options));
      // Started here rather than at its await, so the reads overlap instead of running one after
      // another.
      requests.back().start();
    }
    std::vector<std::shared_ptr<models::V2BookingSlots>> slots;
    for (auto& request : requests) {
      auto read = co_await std::move(request);
      // A miss is kept as null so that slots[i] still belongs to the service at index i.
      slots.push_back(read ? *read : nullptr);
    }
    if (dataGeneration != generation || bookingServices) co_return;  // a newer read or a sign-out won
    bookingServices = *services;
    for (std::size_t i = 0; i < services->size(); ++i) {
      const auto key = std::make_pair((*services)[i]->id, std::optional<std::int64_t>());
      // Slots already present may come from a server read that finished during the waits, so they
      // are not overwritten; a miss adds no entry.
      if (slots[i] && !bookingSlots.count(key)) bookingSlots[key] = slots[i];
    }
    tellListeners();
  } catch (const std::exception& error) {
    // Swallowed on purpose: preloadBooking carries on with the server reads after a failed
    // restore.
    ui::Logger().debug(std::string("restore booking from cache failed: ") + error.what());
  }
}

// Shows cached booking data first, then refreshes the services and each service's slots from the
// server. One run at a time: a call made meanwhile waits for the running one and starts no
// requests. Failures are logged, so callers cannot tell them from success.
async::Task<void> ApiProvider::preloadBooking() {
  if (_bookingPreloadRunning) {
    // Join the running preload: its end frees the lock.
    auto joined = co_await _bookingPreloadLock.lock();
    co_return;
  }
  // Set before the first await, so a call arriving while this one is suspended takes the joining
  // branch.
  _bookingPreloadRunning = true;
  // Cleared also when the preload's frame is destroyed before its end, so later calls run again.
  struct Running {
    bool* flag;
    ~Running() { *flag = false; }
  } running{&_bookingPreloadRunning};
  auto guard = co_await _bookingPreloadLock.lock();
  try {
    // Must precede the server read: once bookingServices is set, the restore returns without doing
    // anything.
    co_await _restoreBookingFromCache();
    auto services = co_await getV2StudentBookingServices();
    std::vector<async::Task<std::shared_ptr<models::V2BookingSlots>>> requests;
    for (const auto& service : services) {
      requests.push_back(getV2StudentBookingServicesSlots(service->id, std::nullopt));
      requests.back().start();
    }
    std::exception_ptr failure;
    for (auto& request : requests) {
      // Each outcome is caught separately, so one failing service does not keep the others from
      // being awaited. If the second and third of three fail, the second's error is the one kept.
      auto outcome = co_await async::tryAwait(std::move(request));
      if (!failure) failure = outcome.error;
    }
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    ui::Logger().debug(std::string("preload booking failed: ") + error.what());
  }
}

// ---- chats

async::Task<records::List<models::V2Chat>> ApiProvider::getV2Chats() {
  using Chats = records::List<models::V2Chat>;
  auto fetch = [this]() -> async::Task<Chats> { return ApiProviderBase::getV2Chats(); };
  std::function<async::Task<void>(Chats)> apply = [this](Chats read) { return assign(&chats, std::move(read)); };
  auto guardedRead = fetchNotifyListeners<Chats>(fetch, apply, Part::chats);
  co_return co_await std::move(guardedRead);
}

async::Task<records::List<models::V2ChatMessage>> ApiProvider::getV2ChatHistory(std::string partnerId) {
  using Messages = records::List<models::V2ChatMessage>;
  auto fetch = [this, partnerId]() -> async::Task<Messages> { return ApiProviderBase::getV2ChatHistory(partnerId); };
  std::function<async::Task<void>(Messages)> apply = [this, partnerId](Messages read) {
    // Each chat with this receiver gets the messages, hence the copy instead of a move. Chats
    // without a receiver are skipped, and with no match the chat list stays as it is.
    for (const auto& chat : chats) {
      if (chat->receiver && chat->receiver->id == partnerId) chat->latestMessages = read;
    }
    return nothing();
  };
  auto guardedRead = fetchNotifyListeners<Messages>(fetch, apply, Part::chats);
  co_return co_await std::move(guardedRead);
}

// ---- the signed-in user

async::Task<std::shared_ptr<schemas::User>> ApiProvider::getUser() {
  using User = std::shared_ptr<schemas::User>;
  auto fetch = [this]() -> async::Task<User> { return ApiProviderBase::getUser(); };
  std::function<async::Task<void>(User)> apply = [this](User read) { return assign(&user, std::move(read)); };
  auto guardedRead = fetchNotifyListeners<User>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

// Guarded like every other read of the user's data: colleagues arriving after a sign-out belong
// to the previous employee and must not be shown to the next user.
async::Task<records::List<schemas::Employee>> ApiProvider::getEmployeeColleagues() {
  using Employees = records::List<schemas::Employee>;
  auto fetch = [this]() -> async::Task<Employees> { return ApiProviderBase::getEmployeeColleagues(); };
  std::function<async::Task<void>(Employees)> apply = [this](Employees read) {
    return assign(&colleagues, std::move(read));
  };
  auto guardedRead = fetchNotifyListeners<Employees>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<records::List<schemas::Course>> ApiProvider::getUserCourses() {
  using Courses = records::List<schemas::Course>;
  auto fetch = [this]() -> async::Task<Courses> { return ApiProviderBase::getUserCourses(); };
  std::function<async::Task<void>(Courses)> apply = [this](Courses read) { return assign(&courses, std::move(read)); };
  auto guardedRead = fetchNotifyListeners<Courses>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

async::Task<records::List<schemas::DrivingLesson>> ApiProvider::getUserDrivingLessons() {
  using Lessons = records::List<schemas::DrivingLesson>;
  auto fetch = [this]() -> async::Task<Lessons> { return ApiProviderBase::getUserDrivingLessons(); };
  // Lessons are not kept in the provider; callers must use the returned list.
  std::function<async::Task<void>(Lessons)> apply = [](Lessons) { return nothing(); };
  auto guardedRead = fetchNotifyListeners<Lessons>(fetch, apply);
  co_return co_await std::move(guardedRead);
}

// Also false while no user has been loaded.
bool ApiProvider::isEmployee() const { return user && user->edges.employee; }

// ---- pictures

async::Task<std::shared_ptr<schemas::File>> ApiProvider::uploadImage(std::string path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto slash = path.find_last_of('/');
  // "/tmp/a.jpg" becomes "a.jpg"; a path without a slash is used whole.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The file's bytes go out unchanged, unlike in uploadImageFromRam, which encodes them again.
  co_return co_await postUserImage(fileForm(name, "application/octet-stream", bytes));
}

async::Task<std::shared_ptr<schemas::File>> ApiProvider::uploadImageFromRam(std::string bytes) {
  // Decoded first (on a worker), so corrupt bytes fail before any request.
  // Named before the await: GCC 12 destroys a capturing lambda made inside a co_await twice.
  std::function<std::string()> encode = [bytes = std::move(bytes)] { return multipartFilePngFromBytes(bytes); };
  const std::string png = co_await async::runOnWorker(std::move(encode));
  // Raw bytes bring no file name, and the fixed .png ending fits because the worker's result is
  // PNG for every input format.
  co_return co_await postUserImage(fileForm("image.png", "application/octet-stream", png));
}

}  // namespace provider
