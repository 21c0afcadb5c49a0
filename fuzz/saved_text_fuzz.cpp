// Arbitrary bytes as a saved game: split at "#" like the in-memory copy, the
// pieces go to the five readers and through the whole start-up load, and the
// whole input to the box queue's reader. Nothing may crash, and what the game
// then writes must read back without a single rejected entry.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/box_queue_text.h"
#include "core/saved_game.h"
#include "platform/log.h"

using namespace motos;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view pieces[5];
  std::size_t pos = 0;
  for (int i = 0; i < 5 && pos <= input.size(); ++i) {
    const std::size_t hash = input.find('#', pos);
    const std::size_t end = hash == std::string_view::npos ? input.size() : hash;
    pieces[i] = input.substr(pos, end - pos);
    pos = end + 1;
  }

  // Five minutes into a new year: the minute count has to cross the change.
  const UtcTime now = UtcTime{std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}} + std::chrono::minutes{5};
  GameState state;
  LetterNames names;
  ProgramState program(names);
  ReadServicesText(pieces[4], program);
  LoadSavedGame(state, program,
                {std::string(pieces[0]), std::string(pieces[1]), std::string(pieces[2]), std::string(pieces[3])},
                now);
  ApplyDailyRules(state, now);
  (void)OfflineBonusMinutes(state, true);
  (void)ChooseSavedTexts(input, 0.0, {});
  (void)ParseShortDate(input);

  const SavedTexts written = PrepareSave(state, program, now, 1.0);
  const std::string* texts[5] = {&written.moto, &written.slot, &written.money, &written.others, &written.services};
  for (int i = 0; i < 5; ++i) {
    if (!CheckSavedText(kSavedTextKeys[i], *texts[i]).Clean()) std::abort();
  }

  std::vector<BoxRequest> queue, again;
  (void)ReadBoxQueueText(input, queue);
  if (queue.size() > kMaxQueuedBoxes) std::abort();
  if (!ReadBoxQueueText(BoxQueueText(queue), again).Clean() || again != queue) std::abort();
  return 0;
}
