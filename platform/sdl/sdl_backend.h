// The SDL2 backend: a window that draws the scene tree, feeds touches and keys
// into the engine and plays sound; and offscreen screenshots without a display.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace motos {

class Engine;

class SdlBackend : public Backend {
 public:
  // A resizable window "motos" of the engine's screen size, 540 x 960 unless
  // --size says otherwise (smaller when the display is).
  // Null with a reason when no window can be made. Sound that cannot start
  // leaves the game silent, not failed.
  static std::unique_ptr<SdlBackend> Create(Engine& e, std::string* error);
  ~SdlBackend() override;

  bool headless() const override { return false; }
  double BeginFrame(Engine& e) override;
  void Render(Engine& e) override;
  void EndFrame(Engine& e) override;
  AudioOut& audio() override;
  bool OpenLink(const std::string& url) override;
  // A message box over the window; returns when the player closes it.
  void ShowError(const std::string& title, const std::string& text);
  // The game's pause from outside SDL (a browser page turned hidden or back),
  // delivered at once: a hidden page gets no frame to read an event in.
  void SetPaused(Engine& e, bool paused);
  // The same before any window exists (a start that stops at once).
  static void ShowErrorWithoutWindow(const std::string& title, const std::string& text);

  struct Impl;

 private:
  explicit SdlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Draws the engine's running scene once with the software renderer onto an
// RGB888 surface of the engine's screen size and writes it as PNG. Needs no
// display; the same scene gives the same bytes.
bool RenderScreenshot(Engine& e, const std::string& png_path, std::string* error);

// The same drawing, handed back as the list of what it drew, in drawing
// order, with each element's tap reach marked (--elements).
struct ListedElement;
bool ListDrawnElements(Engine& e, std::vector<ListedElement>* out, std::string* error);

// The same drawing, handed back as pixels 0xRRGGBB (row by row, top row first).
bool RenderToSurfacePixels(Engine& e, std::vector<uint32_t>* rgb, int* w, int* h, std::string* error);

}  // namespace motos
