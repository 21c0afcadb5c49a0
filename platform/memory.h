#pragma once

namespace motos {

// One allocator arena for the whole process: the money jobs and the scene
// reader run on short-lived threads, and each would otherwise keep an arena
// of its own resident for the rest of the run.
void UseOneAllocatorArena();

// Hands pages freed by big one-off work (the scene's document) back to the
// system, so they do not stay in the resident set.
void ReleaseFreedMemory();

}  // namespace motos
