// A runtime for tests that decodes a small text form of its own instead of real animation
// files, and records what the program asks of it:
//
//   fake-animation
//   artboard car 24 24          (name, width, height)
//   machine icon select         (a state machine and its trigger inputs)
//
// Any other bytes do not decode (null file). Initialisation and decoding finish on a later
// main-loop turn, as a native runtime's would. A controller draws a disc that grows with the
// time it has played and turns into a ring for a while after each trigger fires.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vector_animation/runtime.h"

namespace vector_animation {

class FakeRuntime final : public Runtime {
 public:
  // What one controller was made with and what happened to it.
  struct ControllerRecord {
    std::string artboard;
    std::string stateMachine;
    std::map<std::string, int> fired;
    double playedSeconds = 0;
    int draws = 0;
    bool disposed = false;
  };

  // The text form above, for tests that write animation files.
  struct ArtboardSpec {
    std::string name;
    double width = 100;
    double height = 100;
  };
  struct MachineSpec {
    std::string name;
    std::vector<std::string> triggers;
  };
  static std::string fileText(const std::vector<ArtboardSpec>& artboards, const std::vector<MachineSpec>& machines);

  async::Task<void> initialize() override;
  async::Task<std::shared_ptr<File>> decode(std::string path, std::vector<std::uint8_t> bytes) override;
  bool decodes() const override { return true; }

  // Makes every initialisation fail with RuntimeError.
  void failInitialization(bool fail) { _failInitialization = fail; }

  int initializations() const { return _initializations; }
  int decodeCount(const std::string& path) const;
  // Every controller made so far, in order.
  const std::vector<std::shared_ptr<ControllerRecord>>& controllers() const { return *_controllers; }
  std::vector<std::shared_ptr<ControllerRecord>> controllersOf(const std::string& artboard) const;

 private:
  bool _failInitialization = false;
  int _initializations = 0;
  std::map<std::string, int> _decodes;
  // Shared with the files, which may outlive the runtime in a cache.
  std::shared_ptr<std::vector<std::shared_ptr<ControllerRecord>>> _controllers =
      std::make_shared<std::vector<std::shared_ptr<ControllerRecord>>>();
};

}  // namespace vector_animation
