// The insect and weather timer's events, started by the main loop's timer and
// by the introduction's show: a swarm with its watcher and reward insect, or
// the weather with its patches. They run as routines of the game manager, so
// they end with its scene.
#pragma once
#include <string>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;

namespace timed_events {

// The timer's event for a draw of 1..10 (ChooseTimedEvent), started on `app`.
void Start(ManagementApp& app, int draw);
// A swarm of `name` insects, one every half second, the first with a hand while the player is new.
Routine CreateInsects(ManagementApp& app, std::string name);
// Waits for the swarm to go, then closes its tutorial dialogue and sends the reward insect.
Routine CheckInsects(ManagementApp& app, std::string name);
// The weather: falling particles and the patches shown one by one over 15 s.
Routine CreateMeteorology(ManagementApp& app);

}  // namespace timed_events
}  // namespace motos
