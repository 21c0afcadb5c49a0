#include "platform/scene_loader.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/scene_file.h"

namespace motos {

SceneLoader::~SceneLoader() {
  if (reader_.joinable()) reader_.join();
}

void SceneLoader::Prepare(const std::string& name) { prepared_ = name; }

void SceneLoader::RunPrepared() {
  if (prepared_.empty() || state_ != State::Idle) return;
  target_ = prepared_;
  prepared_.clear();
  error_.clear();
  read_error_.clear();
  progress_ = 0;
  read_done_ = false;
  state_ = State::Reading;
  std::string path = engine_.DataPath("scenes/" + target_ + ".json");
  if (reader_.joinable()) reader_.join();
  reader_ = std::thread([this, path] {
    try {
      doc_ = ReadJsonFile(path);
    } catch (const LoadError& e) {
      read_error_ = e.what();
    }
    read_done_ = true;
  });
}

// A scene that cannot be loaded leaves nothing to play: the run ends with the
// bad-data exit (4) instead of waiting on the loading screen for ever.
void SceneLoader::Fail() {
  Log("scene load failed: " + error_);
  state_ = State::Idle;
  engine_.Quit(4);
}

float SceneLoader::Progress() const { return state_ == State::Idle ? 0.f : progress_; }

void SceneLoader::Tick() {
  if (state_ == State::Reading) {
    // Headless runs step a clock of their own: waiting for the reader keeps
    // them repeatable (the same frames whatever the disk does).
    if (!read_done_ && !engine_.options().headless) return;
    reader_.join();
    if (!read_error_.empty()) {
      error_ = read_error_;
      Fail();
      return;
    }
    building_.reset();
    if (!doc_.is_object() || !doc_.contains("elements") || !doc_["elements"].is_array()) {
      error_ = engine_.DataPath("scenes/" + target_ + ".json") + ": a scene needs \"elements\"";
      Fail();
      return;
    }
    total_ = doc_["elements"].size();
    next_root_ = 0;
    progress_ = 0.1f;
    state_ = State::Building;
    return;
  }
  if (state_ != State::Building) return;
  // The whole tree is built and checked at once (references cross roots); the
  // progress steps show the player that something happens.
  if (!building_) {
    try {
      building_ = BuildScene(doc_, engine_.DataPath("scenes/" + target_ + ".json"));
    } catch (const LoadError& e) {
      error_ = e.what();
      Fail();
      return;
    }
  }
  next_root_ = std::min(total_, next_root_ + std::max<size_t>(1, total_ / 8));
  progress_ = total_ ? 0.1f + 0.8f * next_root_ / total_ : 0.9f;
  if (next_root_ >= total_) {
    progress_ = 1.f;
    state_ = State::Idle;
    doc_ = Json();
    engine_.RunScene(std::move(building_));
  }
}

}  // namespace motos
