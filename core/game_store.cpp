/*
 * Keeps the process's one preference store and moves the saved game between it, a plain text dump
 * and a sealed file. On the way out, ExportGameFile dumps the store, parses the dump back as a
 * check and seals it. On the way in, ReadGameFile opens the seal and parses the same form, and
 * ReplaceGameTexts writes such a map to the store. The functions that work on the game's store
 * expect OpenGameStore to have run.
 */
#include "core/game_store.h"

#include <string_view>
#include <vector>

#include "core/box_queue_text.h"
#include "core/saved_game.h"
#include "store_secret.h"

namespace motos {

PrefStore& GameStore() {
  static PrefStore store;
  return store;
}

namespace {
PrefStoreOpenResult& LastOpened() {
  static PrefStoreOpenResult result;
  return result;
}
}  // namespace

PrefStoreOpenResult OpenGameStore(const std::string& data_dir) {
  LastOpened() = GameStore().Open(data_dir + "/" + kStoreFileName, build::kStorePassword, build::kStoreSalt);
  return LastOpened();
}

namespace {

bool IsSavedKey(std::string_view key) {
  for (const char* k : kSavedTextKeys)
    if (key == k) return true;
  return key == kBoxQueueKey;
}

}  // namespace

ReadReport CheckStoredText(std::string_view key, std::string_view text) {
  if (key != kBoxQueueKey) return CheckSavedText(key, text);
  // The queue is parsed into a vector that is thrown away, because only the report counts here.
  std::vector<BoxRequest> queue;
  return ReadBoxQueueText(text, queue);
}

bool SaveDumpText(const PrefStore& store, std::string* dump, std::string* why) {
  dump->clear();
  for (const char* key : kStoredTextKeys) {
    const std::string text = store.GetString(key);
    // No boxes waiting (or a save older than the queue): the five lines as ever.
    if (key == std::string_view(kBoxQueueKey) && text.empty()) continue;
    // Tabs and line breaks are the dump's own separators, so a text holding one would read back as
    // other fields or lines. On false the dump keeps the lines already added.
    if (text.find_first_of("\t\r\n") != std::string::npos) {
      *why = std::string("the text of \"") + key + "\" holds a tab or a line break and cannot be dumped";
      return false;
    }
    *dump += key;
    *dump += '\t';
    *dump += text;
    *dump += '\n';
  }
  return true;
}

bool ParseSaveImport(const std::string& content, const std::string& file, std::map<std::string, std::string>& texts,
                     std::string& error) {
  texts.clear();
  std::map<std::string, std::size_t> first_line;
  auto refuse = [&](std::size_t line, const std::string& why) {
    error = file + ":" + std::to_string(line) + ": " + why;
    return false;
  };
  std::size_t line_no = 0;
  for (std::size_t pos = 0; pos < content.size();) {
    // Blank lines count too, so the number in an error matches the line in the file.
    ++line_no;
    std::size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The texts never hold a CR: one here ends a line of an old Mac file.
    if (line.find('\r') != std::string_view::npos)
      return refuse(line_no, "a line break is a lone CR (CR-only line ends); save the file with LF line ends");
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return refuse(line_no, "expected KEY<TAB>TEXT");
    const std::string key(line.substr(0, tab));
    const std::string_view text = line.substr(tab + 1);
    if (!IsSavedKey(key))
      return refuse(line_no, "unknown key \"" + key.substr(0, 40) +
                                 "\" (expected moto, slot, money, others, services or boxqueue)");
    // A repeated key is refused rather than letting the later text win; first_line lets the
    // message name both lines.
    if (first_line.count(key))
      return refuse(line_no, "key \"" + key + "\" given twice (first on line " +
                                 std::to_string(first_line[key]) + ")");
    if (text.find('\t') != std::string_view::npos) return refuse(line_no, "the text holds a tab");
    const ReadReport report = CheckStoredText(key, text);
    if (!report.Clean()) {
      const ReadRejection& r = report.rejections.front();
      return refuse(line_no, "text of \"" + key + "\" has " + std::to_string(report.rejected) +
                                 " rejected entr" + (report.rejected == 1 ? "y" : "ies") + ", the first \"" +
                                 r.name + "\" (" + r.reason + ")");
    }
    first_line[key] = line_no;
    texts[key] = std::string(text);
  }
  // Only the five texts are required. A file without a boxqueue line passes, as SaveDumpText
  // leaves that line out when the queue is empty.
  for (const char* key : kSavedTextKeys) {
    if (!texts.count(key)) {
      error = file + ": key \"" + key + "\" missing";
      return false;
    }
  }

  return true;
}

std::string ExportGameFile() {
  std::string dump, why;
  std::map<std::string, std::string> texts;
  // The dump goes through the importer's own checks before sealing, so a save whose texts
  // ReadGameFile would refuse gives an empty string instead of a file. The reason in why is
  // dropped.
  if (!SaveDumpText(GameStore(), &dump, &why) || !ParseSaveImport(dump, "the save", texts, why)) return {};
  return SealSaveFile(dump, build::kStorePassword, build::kStoreSalt);
}

bool ReadGameFile(const std::string& bytes, std::map<std::string, std::string>* texts, std::string* why) {
  std::string dump;
  if (!OpenSaveFile(bytes, build::kStorePassword, build::kStoreSalt, &dump, why)) return false;
  return ParseSaveImport(dump, "the save file", *texts, *why);
}

bool ReplaceGameTexts(const std::map<std::string, std::string>& texts) {
  PrefStore& store = GameStore();
  for (const char* key : kSavedTextKeys) {
    auto it = texts.find(key);
    if (it == texts.end()) return false;
    store.SetString(key, it->second);
  }
  auto q = texts.find(kBoxQueueKey);
  // A map without the queue stores an empty text; skipping the key would leave the old game's
  // boxes beside the new texts.
  store.SetString(kBoxQueueKey, q == texts.end() ? std::string() : q->second);
  return store.Save();
}
const PrefStoreOpenResult& GameStoreOpened() { return LastOpened(); }

}  // namespace motos
