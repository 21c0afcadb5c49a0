// Sound through SDL2_mixer; without a sound card the game stays silent.
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sdl/sdl_internal.h"

namespace motos::sdl {

namespace {
// Handles are channel + kChannels * generation; generations wrap well inside an int.
constexpr int kGenerations = 1 << 20;
}  // namespace

MixerAudio::MixerAudio() : generation_(kChannels, 0) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      LogOnce("audio-init", std::string("sound: no audio device (") + SDL_GetError() + "); the game stays silent");
      return;
    }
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
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_)
      if (c) Mix_FreeChunk(c);
    chunks_.clear();
    Mix_CloseAudio();
    Mix_Quit();
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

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
    break;
  }
  if (tried.empty()) LogOnce("sound-missing-" + clip, "sound: missing clip '" + clip + "' (no .wav or .ogg)");
  chunks_[clip] = chunk;
  return chunk;
}

int MixerAudio::Live(int handle) const {
  if (!open_ || handle < 0) return -1;
  int ch = handle % kChannels;
  return generation_[ch] == handle / kChannels ? ch : -1;
}

int MixerAudio::Play(const std::string& clip, bool loop, float volume) {
  if (!open_ || clip.empty()) return -1;
  Mix_Chunk* c = Chunk(clip);
  if (!c) return -1;
  int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (ch < 0 || ch >= kChannels) return -1;
  Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
  generation_[ch] = generation_[ch] % (kGenerations - 1) + 1;
  return ch + kChannels * generation_[ch];
}

void MixerAudio::Stop(int handle) {
  int ch = Live(handle);
  if (ch >= 0) Mix_HaltChannel(ch);
}

void MixerAudio::SetVolume(int handle, float volume) {
  int ch = Live(handle);
  if (ch >= 0) Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
}

bool MixerAudio::Playing(int handle) const {
  int ch = Live(handle);
  return ch >= 0 && Mix_Playing(ch) != 0;
}

void MixerAudio::PauseAll(bool paused) {
  if (!open_) return;
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

}  // namespace motos::sdl
