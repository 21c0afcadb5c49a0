// What a backend gives the engine: frames of real time, input, drawing, sound.
#pragma once
#include <string>

#include "platform/fixed_step.h"

namespace motos {

class Engine;

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Returns a channel, or -1 when nothing plays.
  virtual int Play(const std::string& clip, bool loop, float volume) { return -1; }
  virtual void Stop(int channel) {}
  virtual void SetVolume(int channel, float volume) {}
  virtual bool Playing(int channel) const { return false; }
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool headless() const = 0;
  // Feeds input into the engine and gives the real seconds since the last call;
  // the engine turns them into fixed steps.
  virtual double BeginFrame(Engine& e) = 0;
  virtual void Render(Engine& e) = 0;
  // Waits as needed to keep the requested frame rate.
  virtual void EndFrame(Engine& e) {}
  virtual AudioOut& audio() = 0;
  // Hands a link to the system's opener; false when it refused or failed.
  // Without a window there is no system to hand it to.
  virtual bool OpenLink(const std::string& url) { return false; }
};

// Without window or sound every frame "lasts" one fixed step: an hour of play in seconds.
class HeadlessBackend : public Backend {
 public:
  bool headless() const override { return true; }
  double BeginFrame(Engine& e) override { return FixedStep::kStep; }
  void Render(Engine& e) override {}
  AudioOut& audio() override { return audio_; }

 private:
  AudioOut audio_;
};

}  // namespace motos
