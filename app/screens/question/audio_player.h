// Playback of one spoken clip at a time from a web address, at a rate, with its length once it
// plays and a notification at its end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace screens::question {

class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  virtual void setRate(double rate) = 0;
  // Stops what plays and plays the address.
  virtual void play(const std::string& address) = 0;
  virtual void stop() = 0;
  // Told once the clip plays, with its length in milliseconds (none when unknown).
  std::function<void(std::optional<std::int64_t> lengthMs)> onStarted;
  std::function<void()> onCompleted;
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

// libmpv without configuration files, scripts or stream helpers and without a window.
std::unique_ptr<AudioPlayer> makeMpvPlayer();
// Plays nothing and never completes: for a machine without audio.
std::unique_ptr<AudioPlayer> makeNullPlayer();

}  // namespace screens::question
