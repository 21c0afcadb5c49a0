// The engine: clock, scenes, frame loop, input, routines, templates and the
// services the game reaches the world through.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/device.h"
#include "platform/element.h"
#include "platform/fixed_step.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace motos {

class Backend;
class AudioOut;
class InputScript;
class SceneLoader;
class Analytics;
class Device;
class Camera;
class BoxCollider;
class Rigidbody;

struct Clock {
  double time = 0;            // game time, scaled
  double realtime = 0;        // real time since start, unscaled
  double delta = 0;           // this frame's game-time duration
  double unscaled_delta = 0;  // this frame's real duration
  double time_scale = 1;      // 0 pauses game time
  long long frame = 0;
  int target_fps = 60;
};

struct Finger {
  int id = 0;
  Vec2 screen;     // pixels, origin bottom left
  bool down = false;
  bool began = false;   // went down this frame
  bool ended = false;   // went up this frame
};

// What a backend feeds in: fingers and keys, in screen pixels (origin bottom left).
struct InputEvent {
  enum Kind { FingerDown, FingerMove, FingerUp, Back, Quit, Pause, Resume, Resize } kind;
  int finger = 0;
  Vec2 screen;
  int w = 0, h = 0;
};

struct EngineOptions {
  bool headless = true;
  unsigned seed = 0;
  bool seed_given = false;
  std::string data_root;   // read-only game data (scenes, templates, art)
  std::string data_dir;    // the player's writable folder (saves, logs)
  int screen_w = 540;
  int screen_h = 960;
  DeviceOptions device;
};

class Engine;
namespace detail {
// The running engine; inline, as nearly every component asks for it each frame.
inline constinit Engine* g_engine = nullptr;
}  // namespace detail

class Engine {
 public:
  explicit Engine(EngineOptions opts);
  ~Engine();
  static Engine& Get() { return *detail::g_engine; }
  static bool Exists() { return detail::g_engine != nullptr; }

  const EngineOptions& options() const { return opts_; }
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  void SetTargetFrameRate(int fps) { clock_.target_fps = fps; }

  // Screen in pixels and the reference layout (540 x 960).
  int screen_w() const { return screen_w_; }
  int screen_h() const { return screen_h_; }
  void SetScreenSize(int w, int h);
  static constexpr float kRefW = 540, kRefH = 960;
  float UiScale() const { return std::min(screen_w_ / kRefW, screen_h_ / kRefH); }

  // The orthographic main camera.
  Camera* MainCamera() const;
  Vec2 WorldToScreen(Vec3 world) const;
  Vec3 ScreenToWorld(Vec2 screen) const;

  // Scenes.
  Scene* scene() const { return scene_.get(); }
  // Builds a scene from data/scenes/NAME.json; replaces the running one at the end of this frame.
  bool LoadScene(const std::string& name, std::string* error = nullptr);
  // Runs a scene object at once (tests and the loader).
  void RunScene(std::unique_ptr<Scene> s);
  SceneLoader& loader() { return *loader_; }
  Element* Find(std::string_view name) const;
  Element* FindAmongAll(std::string_view name) const;
  std::vector<Element*> FindAllNamed(std::string_view name) const;
  void Destroy(Element* e);

  // Templates by path ("Motos/Moto7"): a copy named like the template plus "(Clone)".
  Element* Instantiate(const std::string& path, Element* parent = nullptr, std::string* error = nullptr);
  // A copy of an element (and its subtree) named "<name>(Clone)", under the same parent.
  Element* Clone(Element* original, Element* parent = nullptr);
  // Puts a newly built element into the running scene and calls its awake/enable.
  Element* Adopt(std::unique_ptr<Element> e, Element* parent);
  // Keeps an element's root (and its subtree) when the running scene is
  // replaced: it moves into the next scene, after that scene's own roots.
  void KeepAcrossScenes(Element* e);

  // Routines.
  // Gives a number that names the routine for StopRoutine (0: nothing started).
  unsigned long long StartRoutine(Component* owner, Routine r);
  void StopRoutines(Component* owner);
  // Stops one routine (its nested ones too); a finished or unknown one is left alone.
  void StopRoutine(unsigned long long serial);
  // Takes a component off its element: its routines stop at once, its
  // disable and destroy calls and its memory go at the end of the frame.
  void RemoveComponent(Component* c);
  size_t RoutineCount(Component* owner) const;

  // Main-thread action queue: safe to call from any thread; drained once per frame.
  void Post(std::function<void()> action);

  // Random whole numbers in [min, max) (max exclusive, min when max <= min);
  // mapped by platform/random.h, so a seed repeats on any standard library.
  int RandomRange(int min, int max);
  float RandomFloat(float min, float max);
  void SeedRandom(unsigned seed) { rng_.seed(seed); }

  // Input.
  void PushInput(const InputEvent& ev);
  const std::vector<Finger>& fingers() const { return fingers_; }
  int TouchCount() const;
  bool BackPressed() const { return back_pressed_; }
  // Where the first finger (or the mouse) is, in screen pixels and in the world.
  Vec2 PointerScreen() const { return pointer_; }
  Vec3 PointerWorld() const { return ScreenToWorld(pointer_); }
  // Whether the first touch (one lifted this frame included) is over a screen control.
  bool CheckTouchOnUI() const;
  // The top world collider under a world point, skipping layer 2.
  Element* PickWorld(Vec2 world) const;
  // The top screen control that takes touches under a screen point.
  Element* PickUi(Vec2 screen) const;
  // What a tap at a screen point reaches: the button, toggle or input field of
  // the top screen control there; else, with no control under the finger, the
  // top world collider. Null when nothing takes it.
  Element* TapTarget(Vec2 screen) const;
  // Presses the button an element is, or else its first button child, as a tap would.
  bool TapElement(Element* e);
  void SetInputScript(std::unique_ptr<InputScript> s);
  InputScript* input_script() const { return input_script_.get(); }

  // The frame loop.
  void SetBackend(Backend* b) { backend_ = b; }
  Backend* backend() const { return backend_; }
  AudioOut& audio();
  // One frame of `real_dt` seconds; `draw` false skips the backend's drawing.
  void Frame(double real_dt, bool draw = true);
  // Runs fixed steps (platform/fixed_step.h) of the backend's real time until
  // quit or until the real-time clock passes `until` (seconds; < 0: no limit).
  int Run(double until_realtime = -1);
  // The same loop one pass at a time, for hosts that own the loop (a browser
  // calls back once per frame): false once the game has quit, then Finish()
  // delivers the quit and gives the exit code.
  bool Pass(double until_realtime = -1);
  int Finish();
  void Quit(int exit_code = 0);
  bool quitting() const { return quit_; }
  int exit_code() const { return exit_code_; }
  // App events as the phone sends them.
  void SendPause(bool paused);

  // Services.
  Analytics& analytics() { return *analytics_; }
  Device& device() { return *device_; }
  std::string DataPath(const std::string& rel) const;   // read-only data
  std::string UserPath(const std::string& rel) const;   // the player's folder

  // Tests step frames without a backend.
  void StepFrames(int n, double dt = 1.0 / 60.0);
  void StepSeconds(double seconds, double dt = 1.0 / 60.0);

  // State a game layer keeps for this engine's life, across scene loads (the
  // board's slot table, the turbo time): made with its defaults on first use,
  // gone with the engine, so a new engine (each test's) starts afresh.
  template <class T>
  T& Lasting() {
    // A number per type, given on first use: read every frame, a hash of the
    // type's name each time cost more than the state's own reading.
    static const std::size_t index = NewLastingIndex();
    if (lasting_.size() <= index) lasting_.resize(index + 1);
    auto& slot = lasting_[index];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  void ProcessInput();
  void HandleEvent(const InputEvent& ev);
  // The steps of HandleEvent: the app's own events (true when it was one),
  // then a finger's record and its press, drag or release.
  bool HandleAppEvent(const InputEvent& ev);
  Finger& FingerOf(const InputEvent& ev);
  void FingerDown(Finger& f, const InputEvent& ev, bool primary);
  void FingerMove(Finger& f, const InputEvent& ev, bool primary);
  void FingerUp(Finger& f, const InputEvent& ev, bool primary);
  void DeliverQuit();
  void SwapScene();
  void StartPending();
  void UpdateAll();
  void StepPhysics();
  void ResumeRoutines(bool end_of_frame);
  void CollectLive(std::vector<Component*>& out) const;
  void FinishFrame();

  EngineOptions opts_;
  Clock clock_;
  int screen_w_, screen_h_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scene> next_scene_;
  std::unique_ptr<SceneLoader> loader_;
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  unsigned long long next_routine_ = 0;
  std::vector<std::pair<ElementRef, Component*>> removed_components_;
  void FlushRemovedComponents();
  std::mutex queue_mutex_;
  std::vector<std::function<void()>> queue_;
  std::mt19937 rng_;
  std::vector<InputEvent> pending_input_;
  std::mutex input_mutex_;
  std::vector<Finger> fingers_;
  bool back_pressed_ = false;
  Vec2 pointer_;
  bool pointer_down_ = false;
  // Touch routing state.
  ElementRef world_pressed_;
  ElementRef ui_pressed_;
  ElementRef ui_scroll_;
  Vec2 ui_press_pos_;
  bool ui_dragging_ = false;
  std::unique_ptr<InputScript> input_script_;
  Backend* backend_ = nullptr;
  std::unique_ptr<AudioOut> null_audio_;
  std::unique_ptr<Analytics> analytics_;
  std::unique_ptr<Device> device_;
  bool quit_ = false;
  FixedStep steps_;
  bool quit_sent_ = false;
  int exit_code_ = 0;
  std::vector<std::pair<ElementRef, ElementRef>> contacts_;
  std::vector<ElementRef> kept_;
  // Per-frame buffers, kept to spare the allocations; each has one user.
  uint64_t scene_generation_ = 0;
  mutable std::vector<Element*> walk_stack_;
  mutable Camera* camera_ = nullptr;
  mutable uint64_t camera_version_ = ~uint64_t{0};
  mutable uint64_t camera_generation_ = ~uint64_t{0};
  // The live components in tree order, kept while the tree is unchanged.
  const std::vector<Component*>& LiveComponents();
  void CollectLiveFrom(Element* root, std::vector<Component*>& out) const;
  // Where each root's components stand in the four lists below.
  struct RootSpan {
    uint64_t id = 0;       // the root's object number
    uint64_t touched = 0;  // its RootTouched() when collected
    uint32_t live = 0, updaters = 0, colliders = 0, bodies = 0;  // first index in each list
    struct {
      uint32_t live = 0, updaters = 0, colliders = 0, bodies = 0;
    } counts;
    uint32_t live_end() const { return live + counts.live; }
    uint32_t updaters_end() const { return updaters + counts.updaters; }
    uint32_t colliders_end() const { return colliders + counts.colliders; }
    uint32_t bodies_end() const { return bodies + counts.bodies; }
  };
  std::vector<RootSpan> root_spans_, old_spans_;
  struct {
    std::vector<Component*> live, updaters;
    std::vector<BoxCollider*> colliders;
    std::vector<Rigidbody*> bodies;
  } old_lists_;
  std::vector<Component*> live_;
  std::vector<Component*> updaters_;
  std::vector<BoxCollider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  uint64_t live_version_ = ~uint64_t{0};
  uint64_t live_generation_ = ~uint64_t{0};
  uint64_t started_version_ = ~uint64_t{0};
  uint64_t started_generation_ = ~uint64_t{0};
  static std::size_t NewLastingIndex();
  std::vector<std::shared_ptr<void>> lasting_;  // by the type's number
};

// Shorthands for behaviours.
inline Engine& E() { return Engine::Get(); }
inline const Clock& Time() { return Engine::Get().clock(); }

}  // namespace motos
