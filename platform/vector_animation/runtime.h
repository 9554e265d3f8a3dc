// What the program needs of a vector animation runtime: a one-time initialisation, decoding a
// file, a controller that plays one artboard with one state machine, trigger inputs found by
// name, drawing through cairo, and disposal. One runtime is installed for the program run; the
// null runtime (no decoder on this platform) is installed unless start-up or a test installs
// another.
//
// Everything runs on the main loop.
#pragma once

#include <cairomm/context.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace vector_animation {

// A file lacks the artboard or the state machine a controller was asked for, or the runtime
// failed otherwise; the message names what was missing.
class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A trigger input of a running state machine.
class Trigger {
 public:
  virtual ~Trigger() = default;
  virtual const std::string& name() const = 0;
  virtual void fire() = 0;
};

// One artboard of a file with one state machine, playing from the moment it exists. The owner
// disposes it (dispose() or destruction); a disposed controller draws nothing and its triggers
// are gone.
class Controller {
 public:
  virtual ~Controller() = default;
  // The artboard's size in its own units.
  virtual double width() const = 0;
  virtual double height() const = 0;
  // The trigger of that name on the state machine, or null when it has none.
  virtual Trigger* findTrigger(const std::string& name) = 0;
  // Moves the state machine on by `seconds`; true while it still wants frames.
  virtual bool advance(double seconds) = 0;
  // Draws the artboard in its own units at the context's origin.
  virtual void draw(const Cairo::RefPtr<Cairo::Context>& cr) = 0;
  virtual void dispose() = 0;
  virtual bool disposed() const = 0;
};

// A decoded animation file, shared by every controller made from it.
class File {
 public:
  virtual ~File() = default;
  // Throws RuntimeError when the file has no artboard or state machine of these names.
  virtual std::unique_ptr<Controller> makeController(const std::string& artboard, const std::string& stateMachine) = 0;
};

class Runtime {
 public:
  virtual ~Runtime() = default;
  // The native initialisation; callers run it once per program run. Throws on failure.
  virtual async::Task<void> initialize() = 0;
  // The file in `bytes` (read from the asset at `path`, which serves for messages), or null when
  // the runtime cannot decode it.
  virtual async::Task<std::shared_ptr<File>> decode(std::string path, std::vector<std::uint8_t> bytes) = 0;
  // Whether this runtime decodes anything at all.
  virtual bool decodes() const = 0;
};

// The installed runtime (the null runtime until another is installed).
Runtime& runtime();
// Installs `runtime` for everything that asks from now on; null reinstalls the null runtime.
void installRuntime(std::shared_ptr<Runtime> runtime);

}  // namespace vector_animation
