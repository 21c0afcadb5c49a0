// Loads a scene in the background while the current one keeps running.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/registry.h"

namespace motos {

class Engine;
class Scene;

class SceneLoader {
 public:
  explicit SceneLoader(Engine& e) : engine_(e) {}
  ~SceneLoader();
  // Remembers the target; loads nothing yet.
  void Prepare(const std::string& scene_name);
  // Starts loading the prepared scene: the file is read on a worker thread,
  // the elements are built a few per frame; when done, it replaces the running scene.
  void RunPrepared();
  // A load that fails logs its error and ends the run with exit status 4.
  // 0 while no load runs, up to 1 when it completes.
  float Progress() const;
  bool Busy() const { return state_ != State::Idle; }
  const std::string& error() const { return error_; }
  // Called by the engine once per frame.
  void Tick();

 private:
  void Fail();
  enum class State { Idle, Reading, Building };
  Engine& engine_;
  std::string prepared_;
  std::string target_;
  State state_ = State::Idle;
  std::thread reader_;
  std::atomic<bool> read_done_{false};
  Json doc_;
  std::string read_error_;
  std::string error_;
  std::unique_ptr<Scene> building_;
  size_t next_root_ = 0;
  size_t total_ = 0;
  float progress_ = 0;
};

}  // namespace motos
