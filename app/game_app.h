// Wiring of the program: data folders, log, engine, backend, first scene.
#pragma once
#include <functional>
#include <string>

#include "app/command_line.h"

namespace motos {

// Exit status when the game's own data (scene, template, table) is damaged.
constexpr int kExitBadGameData = 4;
// Exit status when another running copy holds the player folder.
constexpr int kExitFolderInUse = 5;

int RunGame(const CommandLine& cl);

// Work that runs once per process before the first scene loads (set by the game).
void AddBeforeFirstSceneHook(std::function<void()> fn);
void AddAfterFirstSceneHook(std::function<void()> fn);

}  // namespace motos
