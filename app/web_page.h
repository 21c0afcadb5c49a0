// The game in a browser page (the web build only): the page calls the loop
// once per frame, and its life (hidden, left, the back gesture, the storage's
// syncs) reaches the game through the functions in web_page.cpp.
#pragma once
#ifdef MOTOS_WEB
#include <memory>

namespace motos {

class Engine;
class HeadlessBackend;
class SdlBackend;

// Before the store opens: saves go on to the browser's storage, and a
// storage that the page could not read makes this session write nothing.
void PreparePage();

// Hands the engine and its backends to the browser's frame callback; they
// live on after main() returns.
void StartPageLoop(std::unique_ptr<Engine> engine, std::unique_ptr<HeadlessBackend> headless,
                   std::unique_ptr<SdlBackend> window, double until, bool headless_run);

}  // namespace motos
#endif
