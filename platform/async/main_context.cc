/*
 * Queues closures as GLib idle sources on the calling thread's default main context and turns
 * escaping exceptions into log lines. A posted closure lives in a heap record that the source
 * frees through its destroy notify, whether or not the work ran. PendingCall passes itself as the
 * data instead and keeps a reference to its source, so that it can withdraw the call. Both
 * callbacks run once and catch everything, because an exception must not unwind through GLib's C
 * frames.
 */
#include "platform/async/main_context.h"

#include <glib.h>

#include <stdexcept>
#include <typeinfo>

namespace async {

namespace {

struct Posted {
  LivenessGuard guard;
  std::function<void()> work;
};

int glibPriority(PostPriority priority) {
  switch (priority) {
    case PostPriority::idle: return G_PRIORITY_DEFAULT_IDLE;
    case PostPriority::low: return G_PRIORITY_LOW;
    case PostPriority::prompt: break;
  }
  // Reached for prompt, and for a value outside the enum, so the function returns on every path.
  return G_PRIORITY_DEFAULT;
}

// The caller receives the creation reference, besides the one the context takes, and has to unref
// it.
GSource* attachIdle(GSourceFunc fn, void* data, GDestroyNotify destroy, int priority = G_PRIORITY_DEFAULT) {
  // Default priority: delivery is prompt and sources of equal priority run in the order attached.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, priority);
  g_source_set_callback(source, fn, data, destroy);
  GMainContext* context = g_main_context_ref_thread_default();
  g_source_attach(source, context);
  g_main_context_unref(context);
  return source;
}

}  // namespace

void post(LivenessGuard guard, std::function<void()> work, PostPriority priority) {
  auto* posted = new Posted{std::move(guard), std::move(work)};
  GSource* source = attachIdle(
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Posted*>(data);
        // Checked when the source runs, not when it is posted, since the owner may die in between.
        if (!p->guard.alive()) return G_SOURCE_REMOVE;
        try {
          p->work();
        } catch (...) {
          reportUnhandled(std::current_exception(), "posted work");
        }
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<Posted*>(data); }, glibPriority(priority));
  g_source_unref(source);
}

bool PendingCall::schedule(std::function<void()> work) {
  if (_source) return false;
  _work = std::move(work);
  _source = attachIdle(&PendingCall::dispatch, this, nullptr);
  return true;
}

void PendingCall::cancel() {
  if (!_source) return;
  // Takes the source off the context, so dispatch can't run later with a dangling pointer to this
  // object.
  g_source_destroy(_source);
  g_source_unref(_source);
  _source = nullptr;
  _work = nullptr;
}

int PendingCall::dispatch(void* self) {
  auto* call = static_cast<PendingCall*>(self);
  // Clear first: the work may schedule the next call, or destroy the owner.
  g_source_unref(call->_source);
  call->_source = nullptr;
  // Moved to the stack so the closure survives if the work destroys the PendingCall; call must not
  // be touched after this point.
  auto work = std::move(call->_work);
  call->_work = nullptr;
  try {
    work();
  } catch (...) {
    reportUnhandled(std::current_exception(), "pending call");
  }
  return G_SOURCE_REMOVE;
}

void reportUnhandled(std::exception_ptr error, const char* where) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    g_critical("unhandled exception in %s: %s (%s)", where, e.what(), typeid(e).name());
  } catch (...) {
    g_critical("unhandled exception of unknown type in %s", where);
  }
}

void logFailure(std::exception_ptr error, const char* what) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    g_message("%s failed: %s", what, e.what());
  } catch (...) {
    g_message("%s failed", what);
  }
}

std::string reasonOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void runPending() {
  GMainContext* context = g_main_context_ref_thread_default();
  // Ends at the first pass that dispatches nothing, so work that always posts more work keeps it
  // looping.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_unref(context);
}

}  // namespace async

namespace async::detail {

void iterateMainContext() {
  GMainContext* context = g_main_context_ref_thread_default();
  g_main_context_iteration(context, TRUE);
  g_main_context_unref(context);
}

}  // namespace async::detail
