/*
 * Carries out the four save commands on the store in a player folder. RunSaveTool reads the
 * arguments, checks the command and its number of files, and calls one function per command. Dump
 * and Verify work on a temporary copy of the store, so they never open the player's own file as a
 * store. Export takes Dump's text, checks that it parses as an import and seals it. Import goes
 * the other way: it reads and checks the whole file first, and only then locks the folder and
 * writes the real store. Results go to `out` and complaints to `err`, and the functions return the
 * exit status.
 */
#include "app/save_tool.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/box_queue_text.h"
#include "core/saved_game.h"
#include "platform/folder_lock.h"
#include "platform/pref_store.h"

namespace motos {
namespace {

namespace fs = std::filesystem;

constexpr const char kUsage[] =
    "usage: motos save dump   --data-dir DIR\n"
    "       motos save export --data-dir DIR FILE\n"
    "       motos save import --data-dir DIR FILE\n"
    "       motos save verify --data-dir DIR\n"
    "\n"
    "  dump    print the five saved texts (moto, slot, money, others, services),\n"
    "          one line each as KEY<TAB>TEXT, then a line \"boxqueue\" when boxes\n"
    "          wait for a free slot (Version:1|MODEL:BOX|..., oldest first)\n"
    "  export  write the saved game to FILE as one sealed file, the same file the\n"
    "          settings' \"Export save\" makes (it opens only in this game)\n"
    "  import  replace the five texts and the box queue with those of FILE: an\n"
    "          exported save file, or a text in the dump's form (no boxqueue line:\n"
    "          no boxes waiting); a damaged, foreign or cut-short file, or one with\n"
    "          any bad line, is refused and nothing is written\n"
    "  verify  check that the store opens, authenticates and that every text reads\n"
    "          back without rejected entries\n";

// A dump file is a few tens of kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxImportBytes = 16u << 20;
// The endings SQLite gives to the files beside a database: the write-ahead log, its shared-memory
// index and the rollback journal. Recent changes may exist only there, so a copy of the main file
// alone could be out of date or incomplete.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// The parsed arguments. `files` collects every bare word after the command name, and the count is
// checked only once the whole line has been read.
struct Command {
  std::string name;
  std::string data_dir;
  std::vector<std::string> files;
};

// A private copy of the store, so looking at it never moves or changes it.
class StoreCopy {
 public:
  // Removes the folder with all that is in it. dir_ is still empty if no folder was made, and then
  // nothing is removed. The error code keeps remove_all from throwing out of a destructor.
  ~StoreCopy() {
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }
  bool Make(const fs::path& store, std::string& error) {
    std::error_code ec;
    // mkdtemp replaces the six X in place with a unique ending and creates the folder for this
    // user only, so it needs the string's own writable buffer.
    std::string pattern = (fs::temp_directory_path(ec) / "motos-save-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
      error = "cannot make a temporary folder";
      return false;
    }
    // Set before the first copy, so that when a copy fails the destructor still clears the folder
    // away.
    dir_ = pattern;
    path_ = dir_ / kStoreFileName;
    fs::copy_file(store, path_, ec);
    if (ec) {
      error = "cannot copy " + store.string() + ": " + ec.message();
      return false;
    }
    // The suffix is joined to the full file name, not added as a path element, and the copies get
    // the same suffixes after the copied store's name. That is how they are found again when the
    // copy is opened.
    for (const char* suffix : kCompanions) {
      const fs::path companion = store.string() + suffix;
      // A missing companion is normal and is skipped; one that exists but can't be copied makes
      // the whole copy fail.
      if (!fs::exists(companion, ec)) continue;
      fs::copy_file(companion, path_.string() + suffix, ec);
      if (ec) {
        error = "cannot copy " + companion.string() + ": " + ec.message();
        return false;
      }
    }
    return true;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path dir_;
  fs::path path_;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // An empty `from` would match at every position and the loop would never end.
  if (from.empty()) return text;
  // The search goes on behind the inserted text, so a `to` that contains `from` isn't replaced
  // again: "a" to "aa" turns "aba" into "aabaa" and stops.
  for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

// Looks at a copy of the store, so nothing of the player's is moved or
// changed. Gives nullopt (with what was found on err) when there is nothing
// to show.
std::optional<PrefStoreExamination> ExamineCopy(const fs::path& store_path, const SaveToolConfig& config,
                                                std::ostream& err) {
  std::error_code ec;
  if (!fs::exists(store_path, ec)) {
    err << "no saved game at " << store_path.string() << "\n";
    return std::nullopt;
  }
  // Catches a folder or other special file under the store's name before anything tries to copy
  // it.
  if (!fs::is_regular_file(store_path, ec)) {
    err << store_path.string() << " is not a file, so not a saved game\n";
    return std::nullopt;
  }
  StoreCopy copy;
  std::string error;
  if (!copy.Make(store_path, error)) {
    err << error << "\n";
    return std::nullopt;
  }
  // The copy's folder is deleted when this function returns, so callers work from the returned
  // findings and not from the copied file.
  PrefStoreExamination found = PrefStore::Examine(copy.path().string(), config.password, config.salt);
  // The messages name the copy; the player knows the real file.
  found.why = Replace(found.why, copy.path().string(), store_path.string());
  found.binding = Replace(found.binding, copy.path().string(), store_path.string());
  return found;
}

const char* kUnchanged = "; nothing was changed";

// Collects all lines first and writes them in one go at the end, so on failure `out` has received
// nothing. Export relies on this function for its text.
int Dump(const fs::path& store_path, const SaveToolConfig& config, std::ostream& out, std::ostream& err) {
  std::optional<PrefStoreExamination> store = ExamineCopy(store_path, config, err);
  if (!store) return 1;
  // Stricter than Verify: a damaged store is refused even if some of its texts could be read, so a
  // dump never holds only part of a save without saying so.
  if (store->verdict != PrefStoreExamination::Verdict::kGood) {
    err << "the store at " << store_path.string() << " cannot be read: " << store->why << kUnchanged << "\n";
    if (!store->failed_texts.empty()) err << "(motos save verify says which texts failed)\n";
    return 1;
  }
  // A key the store doesn't have reads as an empty text, so its line is still written, with
  // nothing after the tab. Only the box queue is left out when empty.
  auto text_of = [&](const char* key) {
    auto it = store->texts.find(key);
    return it == store->texts.end() ? std::string() : it->second;
  };
  std::string dump;
  for (const char* key : kStoredTextKeys) {
    const std::string text = text_of(key);
    // No boxes waiting (or a save older than the queue): the five lines as ever.
    if (key == std::string_view(kBoxQueueKey) && text.empty()) continue;
    // Each text must fit on one KEY<TAB>TEXT line; a tab or line break inside it would be taken
    // for the form's own separators when the dump is read back.
    if (text.find_first_of("\t\r\n") != std::string::npos) {
      err << "the text of \"" << key << "\" holds a tab or a line break and cannot be dumped\n";
      return 1;
    }
    dump += key;
    dump += '\t';
    dump += text;
    dump += '\n';
  }
  out << dump;
  return 0;
}

// Goes on after a bad text, so one run reports on every text and on the binding before the final
// verdict. Lines about what is in order go to `out` and failures to `err`.
int Verify(const fs::path& store_path, const SaveToolConfig& config, std::ostream& out, std::ostream& err) {
  using Verdict = PrefStoreExamination::Verdict;
  std::optional<PrefStoreExamination> store = ExamineCopy(store_path, config, err);
  if (!store) {
    err << "verify: FAILED\n";
    return 1;
  }
  // With any other verdict there is nothing to report text by text, so the reason alone is given.
  // A damaged store goes on, because some of its texts may still have been read.
  if (store->verdict != Verdict::kGood && store->verdict != Verdict::kDamaged) {
    err << store_path.string() << ": " << store->why << "\n";
    err << "verify: FAILED" << kUnchanged << "\n";
    return 1;
  }
  if (store->verdict == Verdict::kDamaged) err << store_path.string() << " is damaged: " << store->why << "\n";
  // A copy that is used up: each known key is erased once reported, so what remains after the loop
  // has a name outside kStoredTextKeys.
  std::map<std::string, std::string> failed(store->failed_texts.begin(), store->failed_texts.end());
  std::size_t bad_texts = 0;
  // Stops early only if no text is named as failed and the binding has no "FAILED" result of its
  // own. Otherwise the lines below still have something to tell. rfind with position 0 tests
  // whether the string starts with that word.
  if (store->verdict == Verdict::kDamaged && failed.empty() && !store->binding_ok &&
      store->binding.rfind("FAILED", 0) != 0) {
    // Damage of the file itself, before any text could be read.
    err << "verify: FAILED" << kUnchanged << "\n";
    return 1;
  }
  for (const char* key : kStoredTextKeys) {
    const bool queue = key == std::string_view(kBoxQueueKey);
    // Looked up before the stored texts, so a text that failed is reported as failed and not as
    // missing.
    if (auto f = failed.find(key); f != failed.end()) {
      ++bad_texts;
      err << key << ": FAILED: " << f->second << "\n";
      failed.erase(f);
      continue;
    }
    auto it = store->texts.find(key);
    // Missing and empty texts are reported but not counted as bad, so a store with such texts can
    // still pass.
    if (it == store->texts.end()) {
      out << key << (queue ? ": missing (no boxes waiting)\n" : ": missing (the game creates it empty)\n");
      continue;
    }
    const std::string& text = it->second;
    if (text.empty()) {
      out << key << (queue ? ": empty (no boxes waiting)\n" : ": empty\n");
      continue;
    }
    const ReadReport report = CheckStoredText(key, text);
    if (report.Clean()) {
      out << key << ": ok (" << report.accepted << " entries)\n";
      continue;
    }
    ++bad_texts;
    // With 3 entries rejected and 40 accepted this prints "3 rejected of 43 entries"; the report's
    // own lines follow, indented.
    err << key << ": " << report.rejected << " rejected of " << (report.rejected + report.accepted)
        << " entries\n";
    for (const std::string& line : ReadReportLines(key, report)) err << "  " << line << "\n";
  }
  // Texts under names the game never writes.
  for (const auto& [key, why] : failed) {
    ++bad_texts;
    err << key << ": FAILED: " << why << "\n";
  }
  if (store->binding_ok) {
    out << "binding: " << store->binding << "\n";
  } else {
    err << "binding: " << store->binding << "\n";
  }
  const bool binding_failed = store->binding.rfind("FAILED", 0) == 0;
  // A binding that is not ok fails the check even when each text reads well on its own. With two
  // bad texts and a failed binding the line is "verify: FAILED: 2 saved texts failed; the texts
  // are not one whole save; nothing was changed".
  if (bad_texts || !store->binding_ok) {
    err << "verify: FAILED:";
    if (bad_texts) err << " " << bad_texts << " saved text" << (bad_texts == 1 ? "" : "s") << " failed";
    if (bad_texts && binding_failed) err << ";";
    if (binding_failed) err << " the texts are not one whole save";
    err << kUnchanged << "\n";
    return 1;
  }
  out << "verify: ok\n";
  return 0;
}

}  // namespace

namespace {

// The order matters: the file is read, opened and parsed in full before the folder is created,
// locked or written, so a refused file leaves the player's save as it was.
int Import(const fs::path& store_path, const std::string& file, const SaveToolConfig& config, std::ostream& out,
           std::ostream& err) {
  std::error_code ec;
  // Asked before reading, so a huge file is turned away without being loaded into memory. A
  // missing file or a folder gives an error code here.
  const auto size = fs::file_size(file, ec);
  if (ec) {
    err << "cannot read " << file << ": " << ec.message() << "\n";
    return 1;
  }
  if (size > kMaxImportBytes) {
    err << file << ": " << size << " bytes is far larger than a saved game; nothing written\n";
    return 1;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // A file that could not be opened leaves `in` failed without end of file and is caught here. An
  // empty file sets the failure on `buffer` instead and goes on to the parser as empty content.
  if (!in && !in.eof()) {
    err << "cannot read " << file << "\n";
    return 1;
  }
  std::string content = buffer.str();

  std::map<std::string, std::string> texts;
  std::string why;
  // A sealed file is opened into the dump's text form, so both kinds of file pass through the same
  // parser and the same checks.
  if (LooksLikeSaveFile(content)) {
    std::string dump;
    if (!OpenSaveFile(content, config.password, config.salt, &dump, &why)) {
      err << file << ": " << why << "; nothing written\n";
      return 1;
    }
    content = std::move(dump);
  }
  if (!ParseSaveImport(content, file, texts, why)) {
    err << why << "; nothing written\n";
    return 1;
  }

  // A running game would overwrite what is imported at its next save.
  const fs::path folder = store_path.parent_path();
  fs::create_directories(folder, ec);
  // Only a folder in use stops the import. If the lock is merely unavailable, the import goes on.
  // The result is kept in a local that lasts until the function returns, after the save.
  FolderLockResult lock = TakeFolderLock(folder.string());
  if (lock.status == FolderLockResult::Status::kInUse) {
    err << "motos save: " << FolderInUseMessage(folder.string(), lock) << "; nothing written\n";
    return kSaveToolFolderInUse;
  }
  PrefStore store;
  // Gathers what the store logs along the way; it is shown only if saving fails, as the reason.
  std::vector<std::string> lines;
  const PrefStoreOpenResult opened = store.Open(store_path.string(), config.password, config.salt,
                                                [&](const std::string& line) { lines.push_back(line); });
  if (!opened.Persistent()) {
    err << "cannot open the store at " << store_path.string() << ": " << opened.message << "\n";
    return 1;
  }
  if (opened.status == PrefStoreStatus::kRecovered)
    err << "note: the damaged store was kept as " << opened.moved_aside << "; importing into a new one\n";
  // The map's [] gives an empty text for a key the file didn't have, so every key is overwritten
  // and no old text is mixed into the imported game.
  for (const char* key : kSavedTextKeys) store.SetString(key, texts[key]);
  // A dump without the line had no boxes waiting; none of the old store's stay behind.
  store.SetString(kBoxQueueKey, texts[kBoxQueueKey]);
  if (!store.Save()) {
    err << "cannot save the store at " << store_path.string();
    for (const std::string& line : lines) err << ": " << line;
    err << "\n";
    return 1;
  }
  out << "imported the five saved texts into " << store_path.string() << "\n";
  return 0;
}

// The saved game as one sealed file: the dump's text, sealed (pref_store.h).
int Export(const fs::path& store_path, const std::string& file, const SaveToolConfig& config, std::ostream& out,
           std::ostream& err) {
  std::ostringstream dump;
  // Dump writes into a string here, so the text isn't shown to the user, while its complaints
  // still go to `err`.
  if (Dump(store_path, config, dump, err) != 0) return 1;
  std::string why;
  std::map<std::string, std::string> texts;
  // Parsed only as a test, and `texts` is not used afterwards. It applies Import's own rules, so a
  // store whose dump would be refused on import is not exported.
  if (!ParseSaveImport(dump.str(), store_path.string(), texts, why)) {
    err << "the store holds no whole saved game to export (" << why << ")\n";
    return 1;
  }
  // What is sealed is the dump's text itself, the same form Import gets back from OpenSaveFile.
  const std::string sealed = SealSaveFile(dump.str(), config.password, config.salt);
  if (sealed.empty()) {
    err << "cannot seal the save file\n";
    return 1;
  }
  // Written beside its place and renamed: a failed write leaves no half file.
  const std::string tmp = file + ".part";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(sealed.data(), static_cast<std::streamsize>(sealed.size()));
    // Closed before the state is checked, because the last bytes may be written only at this point
    // and a full disk would show up only then. It also means the file is complete before it is
    // renamed.
    o.close();
    if (!o) {
      std::error_code ec;
      fs::remove(tmp, ec);
      err << "cannot write " << file << "\n";
      return 1;
    }
  }
  std::error_code ec;
  // The rename replaces an existing FILE in one step, and the ".part" name in the same folder
  // keeps both on one file system, which a rename needs.
  fs::rename(tmp, file, ec);
  if (ec) {
    fs::remove(tmp, ec);
    err << "cannot write " << file << ": " << ec.message() << "\n";
    return 1;
  }
  out << "exported the saved game to " << file << "\n";
  return 0;
}

}  // namespace

// Returns 0 on success or help, 2 for a bad command line, and otherwise the status of the command
// that ran. The streams in `config` may be null, and then the standard ones are used.
int RunSaveTool(const std::vector<std::string>& args, const SaveToolConfig& config) {
  std::ostream& out = config.out ? *config.out : std::cout;
  std::ostream& err = config.err ? *config.err : std::cerr;
  auto usage_error = [&](const std::string& why) {
    err << "motos save: " << why << "\n" << kUsage;
    return 2;
  };

  std::size_t i = 0;
  // A leading "save" is optional, so the arguments may come with or without it.
  if (i < args.size() && args[i] == "save") ++i;
  if (i >= args.size()) return usage_error("missing command");
  Command cmd;
  cmd.data_dir = config.default_data_dir;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help is answered as soon as it is reached, without needing a valid command or folder.
    if (a == "--help" || a == "-h" || a == "help") {
      out << kUsage;
      return 0;
    }
    if (a == "--data-dir") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return usage_error("--data-dir needs a folder");
      cmd.data_dir = args[++i];
    } else if (a.rfind("--data-dir=", 0) == 0) {
      // 11 is the length of "--data-dir=", so "--data-dir=/x" gives "/x".
      cmd.data_dir = a.substr(11);
      if (cmd.data_dir.empty()) return usage_error("--data-dir needs a folder");
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is not treated as an option and falls through to the command name or the files.
      return usage_error("unknown option \"" + a + "\"");
    } else if (cmd.name.empty()) {
      cmd.name = a;
    } else {
      cmd.files.push_back(a);
    }
  }
  // Checked after the loop, so options may stand before or after the command name.
  if (cmd.name != "dump" && cmd.name != "import" && cmd.name != "verify" && cmd.name != "export")
    return usage_error(cmd.name.empty() ? "missing command" : "unknown command \"" + cmd.name + "\"");
  // Reached when no folder was given and the configured default is empty too.
  if (cmd.data_dir.empty()) return usage_error("--data-dir is required");
  const std::size_t want_files = cmd.name == "import" || cmd.name == "export" ? 1 : 0;
  if (cmd.files.size() != want_files)
    return usage_error(want_files ? cmd.name + " needs exactly one FILE" : cmd.name + " takes no file");

  const fs::path store_path = fs::path(cmd.data_dir) / kStoreFileName;
  if (cmd.name == "dump") return Dump(store_path, config, out, err);
  if (cmd.name == "verify") return Verify(store_path, config, out, err);
  if (cmd.name == "export") return Export(store_path, cmd.files[0], config, out, err);
  return Import(store_path, cmd.files[0], config, out, err);
}

}  // namespace motos
