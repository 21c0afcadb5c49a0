// What a backend gives the engine: frames of real time, input, drawing, sound.
#pragma once
#include <string>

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
  // Feeds input into the engine and gives the real seconds this frame lasts.
  virtual double BeginFrame(Engine& e) = 0;
  virtual void Render(Engine& e) = 0;
  // Waits as needed to keep the requested frame rate.
  virtual void EndFrame(Engine& e) {}
  virtual AudioOut& audio() = 0;
  virtual void OpenLink(const std::string& url) {}
};

// The fixed-step clock without window or sound: an hour of play in seconds.
class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(double step = 1.0 / 60.0) : step_(step) {}
  bool headless() const override { return true; }
  double BeginFrame(Engine& e) override { return step_; }
  void Render(Engine& e) override {}
  AudioOut& audio() override { return audio_; }

 private:
  double step_;
  AudioOut audio_;
};

}  // namespace motos
