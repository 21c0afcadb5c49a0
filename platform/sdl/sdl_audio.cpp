// Sound through SDL2_mixer; without a sound card the game stays silent.
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sdl/sdl_internal.h"

namespace motos::sdl {

namespace {
// Handles are channel + kChannels * generation; generations wrap well inside an int.
constexpr int kGenerations = 1 << 20;
}  // namespace

// Sets open_ only when everything has started. Play, Live and PauseAll test it, so after a failure
// the calls do nothing.
MixerAudio::MixerAudio() : generation_(kSlots, 0) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      LogOnce("audio-init", std::string("sound: no audio device (") + SDL_GetError() + "); the game stays silent");
      return;
    }
    // Remembers that the audio subsystem was started here, so that it is shut down here only in
    // that case.
    subsystem_ = true;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    LogOnce("audio-open", std::string("sound: cannot open audio (") + Mix_GetError() + "); the game stays silent");
    Mix_Quit();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return;
  }
  Mix_AllocateChannels(kChannels);
  open_ = true;
}

MixerAudio::~MixerAudio() {
  if (open_) {
    // Playback stops before the sounds are freed, and they are freed before the device closes.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [name, c] : chunks_)
      if (c) Mix_FreeChunk(c);
    chunks_.clear();
    for (auto& [name, m] : streams_)
      if (m) Mix_FreeMusic(m);
    streams_.clear();
    Mix_CloseAudio();
    Mix_Quit();
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Failures are kept as null too, so a missing or unreadable clip goes to the disk only once.
Mix_Chunk* MixerAudio::Chunk(const std::string& clip) {
  auto it = chunks_.find(clip);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  std::string tried;
  for (const char* ext : {".wav", ".ogg"}) {
    std::string p = Engine::Exists() ? Engine::Get().DataPath(clip + ext) : clip + ext;
    if (!std::ifstream(p, std::ios::binary)) continue;
    chunk = Mix_LoadWAV(p.c_str());
    if (!chunk) LogOnce("sound-bad-" + clip, "sound: cannot read " + p + ": " + Mix_GetError());
    tried = p;
    // The first file that exists decides: an unreadable .wav does not lead on to the .ogg.
    break;
  }
  if (tried.empty()) LogOnce("sound-missing-" + clip, "sound: missing clip '" + clip + "' (no .wav or .ogg)");
  chunks_[clip] = chunk;
  return chunk;
}

// Null means the clip is not to be streamed, being short, missing or unreadable, and Play then
// turns to Chunk. That answer is kept as well.
Mix_Music* MixerAudio::Stream(const std::string& clip) {
  auto it = streams_.find(clip);
  if (it != streams_.end()) return it->second;
  Mix_Music* music = nullptr;
  for (const char* ext : {".wav", ".ogg"}) {
    std::string p = Engine::Exists() ? Engine::Get().DataPath(clip + ext) : clip + ext;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(p, ec);
    if (ec) continue;
    // A short clip costs little decoded, and channels can play it many times at once.
    if (bytes >= static_cast<std::uintmax_t>(kStreamBytes)) music = Mix_LoadMUS(p.c_str());
    break;
  }
  streams_[clip] = music;
  return music;
}

// Each use of a slot gets a new generation, which makes its older handles stale. Generations run
// from 1 to 1048575 and then start at 1 again: a slot at 7 goes to 8, and slot 3 then gives 3 +
// kSlots * 8.
int MixerAudio::Handle(int slot) {
  generation_[slot] = generation_[slot] % (kGenerations - 1) + 1;
  return slot + kSlots * generation_[slot];
}

// Splits a handle back into slot and generation, and gives -1 once the slot has been used again. A
// sound that has ended still matches until then, so Playing also asks the mixer.
int MixerAudio::Live(int handle) const {
  if (!open_ || handle < 0) return -1;
  int slot = handle % kSlots;
  return generation_[slot] == handle / kSlots ? slot : -1;
}

namespace {
// Maps 0 to 1 onto the mixer's 0 to 128, so 0.5 gives 64; values outside are clamped.
int MixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)); }
}  // namespace

int MixerAudio::Play(const std::string& clip, bool loop, float volume) {
  if (!open_ || clip.empty()) return -1;
  // The one music stream takes a long loop while it is free; a second one
  // at the same time plays from memory like any clip.
  if (loop && !Mix_PlayingMusic())
    if (Mix_Music* m = Stream(clip)) {
      // Set before the start so that the music does not begin at the volume of the last one.
      Mix_VolumeMusic(MixVolume(volume));
      if (Mix_PlayMusic(m, -1) == 0) {
        Mix_VolumeMusic(MixVolume(volume));
        return Handle(kStream);
      }
      LogOnce("sound-stream-" + clip, "sound: cannot stream " + clip + ": " + Mix_GetError());
    }
  Mix_Chunk* c = Chunk(clip);
  if (!c) return -1;
  // The first -1 asks for any free channel, and the call fails when all are busy. A loop count of
  // -1 repeats without end, 0 plays once.
  int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (ch < 0 || ch >= kChannels) return -1;
  Mix_Volume(ch, MixVolume(volume));
  return Handle(ch);
}

// A stale handle matches neither branch, so it cannot cut off the sound that took its slot later.
void MixerAudio::Stop(int handle) {
  int slot = Live(handle);
  if (slot == kStream)
    Mix_HaltMusic();
  else if (slot >= 0)
    Mix_HaltChannel(slot);
}

void MixerAudio::SetVolume(int handle, float volume) {
  int slot = Live(handle);
  if (slot == kStream)
    Mix_VolumeMusic(MixVolume(volume));
  else if (slot >= 0)
    Mix_Volume(slot, MixVolume(volume));
}

bool MixerAudio::Playing(int handle) const {
  int slot = Live(handle);
  if (slot == kStream) return Mix_PlayingMusic() != 0;
  return slot >= 0 && Mix_Playing(slot) != 0;
}

void MixerAudio::PauseAll(bool paused) {
  if (!open_) return;
  if (paused) {
    // This covers the channels only; the music has to be paused and resumed by calls of its own.
    Mix_Pause(-1);
    Mix_PauseMusic();
  } else {
    Mix_Resume(-1);
    Mix_ResumeMusic();
  }
}

}  // namespace motos::sdl
