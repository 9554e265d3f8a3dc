/*
 * Decodes a small line-based text into artboards and state machines, and makes controllers that
 * draw a disc or a ring. decode puts the parsed specs into a FakeFile, whose makeController looks
 * up both names and creates a record for the new controller. The controller and its triggers write
 * what happens to them into that record. The runtime's list shares it, so the counts can still be
 * read after the controller is gone.
 */
#include "platform/vector_animation/fake_runtime.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vector_animation {

namespace {
constexpr const char* kHeader = "fake-animation";
// How long a fired trigger shows as a ring.
constexpr double kTriggerShowSeconds = 0.6;

// Firing is counted by name in the shared record and starts the controller's ring. `_ringLeft`
// refers to a field of the controller that owns the trigger, so a trigger must not outlive it.
class FakeTrigger final : public Trigger {
 public:
  FakeTrigger(std::string name, std::shared_ptr<FakeRuntime::ControllerRecord> record, double& ringLeft)
      : _name(std::move(name)), _record(std::move(record)), _ringLeft(ringLeft) {}
  const std::string& name() const override { return _name; }
  void fire() override {
    _record->fired[_name]++;
    // Set, not added: a second fire 0.2 s after the first shows the ring for 0.6 s from then on.
    _ringLeft = kTriggerShowSeconds;
  }

 private:
  std::string _name;
  std::shared_ptr<FakeRuntime::ControllerRecord> _record;
  double& _ringLeft;
};

class FakeController final : public Controller {
 public:
  FakeController(const FakeRuntime::ArtboardSpec& artboard, const FakeRuntime::MachineSpec& machine,
                 std::shared_ptr<FakeRuntime::ControllerRecord> record)
      : _width(artboard.width), _height(artboard.height), _record(std::move(record)) {
    for (const auto& name : machine.triggers) _triggers.push_back(std::make_unique<FakeTrigger>(name, _record, _ringLeft));
  }
  // Marks the record as disposed even when the owner never called dispose; a second call changes
  // nothing.
  ~FakeController() override { dispose(); }

  double width() const override { return _width; }
  double height() const override { return _height; }
  Trigger* findTrigger(const std::string& name) override {
    // The controller keeps ownership, and the pointer is valid only until dispose. Of two triggers
    // with the same name the first is found.
    for (auto& trigger : _triggers)
      if (trigger->name() == name) return trigger.get();
    return nullptr;
  }
  bool advance(double seconds) override {
    if (_record->disposed) return false;
    _record->playedSeconds += seconds;
    _ringLeft = std::max(0.0, _ringLeft - seconds);
    return true;
  }
  void draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (_record->disposed) return;
    _record->draws++;
    // On a 24 x 24 artboard `full` is 12, so the radius is 6 at the start, 9 after half a second
    // and 12 from one second on.
    const double full = std::min(_width, _height) / 2;
    // Grows from half size to full over the first second, then stays.
    const double radius = full * (0.5 + 0.5 * std::min(1.0, _record->playedSeconds));
    cr->save();
    cr->set_source_rgb(0, 0, 0);
    cr->arc(_width / 2, _height / 2, radius, 0, 2 * M_PI);
    if (_ringLeft > 0) {
      // Under the even-odd rule the inner circle becomes a hole. Both arcs begin at the same
      // angle, so the line joining them encloses no area.
      cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
      cr->arc_negative(_width / 2, _height / 2, radius * 0.6, 2 * M_PI, 0);
    }
    cr->fill();
    cr->restore();
  }
  void dispose() override {
    _record->disposed = true;
    // Destroys the triggers, so findTrigger returns null from here on, while the record stays
    // readable.
    _triggers.clear();
  }
  bool disposed() const override { return _record->disposed; }

 private:
  double _width, _height;
  std::shared_ptr<FakeRuntime::ControllerRecord> _record;
  std::vector<std::unique_ptr<FakeTrigger>> _triggers;
  double _ringLeft = 0;
};
}  // namespace

namespace {
class FakeFile final : public File {
 public:
  using Records = std::vector<std::shared_ptr<FakeRuntime::ControllerRecord>>;
  FakeFile(std::shared_ptr<Records> records, std::vector<FakeRuntime::ArtboardSpec> artboards,
           std::vector<FakeRuntime::MachineSpec> machines)
      : _records(std::move(records)), _artboards(std::move(artboards)), _machines(std::move(machines)) {}

  std::unique_ptr<Controller> makeController(const std::string& artboard, const std::string& stateMachine) override {
    auto a = std::find_if(_artboards.begin(), _artboards.end(), [&](const auto& spec) { return spec.name == artboard; });
    if (a == _artboards.end()) throw RuntimeError("no artboard named " + artboard);
    auto m = std::find_if(_machines.begin(), _machines.end(), [&](const auto& spec) { return spec.name == stateMachine; });
    if (m == _machines.end()) throw RuntimeError("no state machine named " + stateMachine);
    // Made only once both names are found, so a failed request leaves no record.
    auto record = std::make_shared<FakeRuntime::ControllerRecord>();
    record->artboard = artboard;
    record->stateMachine = stateMachine;
    _records->push_back(record);
    // The controller copies the size and trigger names it needs, so it does not depend on the file
    // staying alive.
    return std::make_unique<FakeController>(*a, *m, std::move(record));
  }

 private:
  std::shared_ptr<Records> _records;
  std::vector<FakeRuntime::ArtboardSpec> _artboards;
  std::vector<FakeRuntime::MachineSpec> _machines;
};
}  // namespace

// Names must hold no whitespace, since decode splits lines at it: a machine called "my icon" would
// come back as "my" with a trigger "icon".
std::string FakeRuntime::fileText(const std::vector<ArtboardSpec>& artboards, const std::vector<MachineSpec>& machines) {
  std::ostringstream out;
  out << kHeader << "\n";
  for (const auto& a : artboards) out << "artboard " << a.name << " " << a.width << " " << a.height << "\n";
  for (const auto& m : machines) {
    out << "machine " << m.name;
    for (const auto& t : m.triggers) out << " " << t;
    out << "\n";
  }
  return out.str();
}

async::Task<void> FakeRuntime::initialize() {
  // Counted before the outcome is known, so failed starts count too.
  _initializations++;
  co_await async::nextTurn();
  // Read after the turn has passed, so a change to the flag made during the wait still takes
  // effect.
  if (_failInitialization) throw RuntimeError("the animation runtime did not start");
}

async::Task<std::shared_ptr<File>> FakeRuntime::decode(std::string path, std::vector<std::uint8_t> bytes) {
  // Counts requests, including those whose bytes turn out not to decode.
  _decodes[path]++;
  co_await async::nextTurn();
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  if (!std::getline(in, line) || line != kHeader) co_return std::shared_ptr<File>();
  std::vector<ArtboardSpec> artboards;
  std::vector<MachineSpec> machines;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "artboard") {
      ArtboardSpec spec;
      words >> spec.name >> spec.width >> spec.height;
      // A missing or non-numeric size puts the stream in a failed state: "artboard car 24" has no
      // height and rejects the whole file.
      if (!words || spec.width <= 0 || spec.height <= 0) co_return std::shared_ptr<File>();
      artboards.push_back(spec);
    } else if (kind == "machine") {
      MachineSpec spec;
      words >> spec.name;
      // The rest of the line is trigger names; a machine may have none.
      for (std::string trigger; words >> trigger;) spec.triggers.push_back(trigger);
      machines.push_back(spec);
    } else if (!kind.empty()) {
      // An unknown keyword rejects the whole file, while a blank line leaves `kind` empty and is
      // skipped.
      co_return std::shared_ptr<File>();
    }
  }
  co_return std::make_shared<FakeFile>(_controllers, std::move(artboards), std::move(machines));
}

int FakeRuntime::decodeCount(const std::string& path) const {
  auto it = _decodes.find(path);
  return it == _decodes.end() ? 0 : it->second;
}

// The list is a new one in creation order, but its records are the shared ones and go on changing
// as their controllers run.
std::vector<std::shared_ptr<FakeRuntime::ControllerRecord>> FakeRuntime::controllersOf(const std::string& artboard) const {
  std::vector<std::shared_ptr<ControllerRecord>> found;
  for (const auto& record : *_controllers)
    if (record->artboard == artboard) found.push_back(record);
  return found;
}

}  // namespace vector_animation
