/*
 * Runs the save tool in-process through RunSaveTool and checks its exit codes, its two output
 * streams and the store it leaves in a temporary folder. Texts of a new game are built with a
 * fixed clock, imported as a dump or written straight through PrefStore, then read back by dump
 * and verify. The refusal tests first put a good save in place, so that a later dump can prove
 * nothing was written. Damage is made by rewriting the store through SQLite or by editing exported
 * bytes, and the checking commands must then report it without altering the folder.
 */
#include "app/save_tool.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sqlite3.h>

#include "core/box_queue_text.h"
#include "core/saved_game.h"
#include "platform/log.h"
#include "platform/pref_store.h"

namespace motos {
namespace {

namespace fs = std::filesystem;

// Holds what the tests share: a new folder per test, the password and salt with which both the
// tool and a directly opened PrefStore reach the same store, and the captured streams.
class SaveToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    std::string pattern = (fs::temp_directory_path() / "motos-save-tool-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name only
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    config_.password = "pw-for-tests-0017";
    config_.salt = "salt-for-tests-018";
    config_.out = &out_;
    config_.err = &err_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Empties both streams first, so out_ and err_ describe the latest call only; text needed for
  // later comparison has to be copied out before the next Run.
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunSaveTool(args, config_);
  }
  std::string File(const std::string& name, const std::string& content) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  // The five lines in the order the tool prints them, a tab between key and text. The tests
  // compare whole dumps with this, so order and the final newline matter.
  std::string DumpOf(const SavedTexts& t) {
    return "moto\t" + t.moto + "\nslot\t" + t.slot + "\nmoney\t" + t.money + "\nothers\t" + t.others +
           "\nservices\t" + t.services + "\n";
  }
  // Loads from no saved texts, which gives a new game, then changes only the screws so that two
  // saves can be told apart. The fixed time, 20000 days after the epoch, makes two calls with the
  // same number give the same texts; tests compare a dump from one call with a store filled by
  // another.
  SavedTexts FreshTexts(int screws) {
    GameState state;
    LetterNames names;
    ProgramState program(names);
    LoadSavedGame(state, program, {}, std::chrono::sys_seconds{std::chrono::hours{24 * 20000}});
    state.screws_save = screws;
    return PrepareSave(state, program, std::chrono::sys_seconds{std::chrono::hours{24 * 20000}}, 12.5);
  }
  std::string Dir() const { return dir_.string(); }

  fs::path dir_;
  SaveToolConfig config_;
  std::ostringstream out_, err_;
};

// Uses the command both with and without the leading "save", and --data-dir both as two arguments
// and with "=", so each spelling is covered on the way.
TEST_F(SaveToolTest, ImportDumpVerifyRoundTrip) {
  const std::string dump = DumpOf(FreshTexts(42));
  ASSERT_EQ(Run({"import", "--data-dir", Dir(), File("in.txt", dump)}), 0) << err_.str();
  ASSERT_EQ(Run({"save", "dump", "--data-dir", Dir()}), 0) << err_.str();
  EXPECT_EQ(out_.str(), dump);
  ASSERT_EQ(Run({"verify", "--data-dir=" + Dir()}), 0) << err_.str();
  EXPECT_NE(out_.str().find("moto: ok (126 entries)"), std::string::npos);
  EXPECT_NE(out_.str().find("verify: ok"), std::string::npos);

  // The file the game would open holds exactly these texts.
  PrefStore store;
  // Opened directly with the same password and salt, so the check does not rest on the tool
  // reading back its own writing.
  ASSERT_EQ(store.Open((dir_ / kStoreFileName).string(), config_.password, config_.salt).status,
            PrefStoreStatus::kOpened);
  EXPECT_NE(store.GetString("others").find("ScrewsSave:42"), std::string::npos);
}

TEST_F(SaveToolTest, BoxesWaitingForASlotAreDumpedImportedAndVerified) {
  const std::string five = DumpOf(FreshTexts(5));
  const std::string queue = "boxqueue\tVersion:1|Moto4:Box4|Moto3:Box5\n";
  // As the game saves them: the five texts and the queue in one save.
  {
    PrefStore store;
    store.Open((dir_ / kStoreFileName).string(), config_.password, config_.salt);
    const SavedTexts t = FreshTexts(5);
    for (auto [key, text] : {std::pair{"moto", &t.moto}, {"slot", &t.slot}, {"money", &t.money},
                             {"others", &t.others}, {"services", &t.services}})
      store.SetString(key, *text);
    store.SetString(kBoxQueueKey, "Version:1|Moto4:Box4|Moto3:Box5");
    ASSERT_TRUE(store.Save());
  }
  ASSERT_EQ(Run({"dump", "--data-dir", Dir()}), 0) << err_.str();
  EXPECT_EQ(out_.str(), five + queue) << "the five lines as ever, then the queue";
  ASSERT_EQ(Run({"verify", "--data-dir", Dir()}), 0) << err_.str();
  // Three entries for two boxes: the Version mark counts as one.
  EXPECT_NE(out_.str().find("boxqueue: ok (3 entries)"), std::string::npos) << out_.str();

  // A dump without the line (or older than the queue) had no boxes waiting.
  ASSERT_EQ(Run({"import", "--data-dir", Dir(), File("five.txt", five)}), 0) << err_.str();
  ASSERT_EQ(Run({"dump", "--data-dir", Dir()}), 0);
  // The queue stored above must be gone: an import replaces the whole save, and a key absent from
  // the dump does not keep its old text.
  EXPECT_EQ(out_.str(), five);
  ASSERT_EQ(Run({"verify", "--data-dir", Dir()}), 0);
  EXPECT_NE(out_.str().find("boxqueue: empty (no boxes waiting)"), std::string::npos) << out_.str();

  ASSERT_EQ(Run({"import", "--data-dir", Dir(), File("six.txt", five + queue)}), 0) << err_.str();
  ASSERT_EQ(Run({"dump", "--data-dir", Dir()}), 0);
  EXPECT_EQ(out_.str(), five + queue);

  // A damaged queue line is refused like any other.
  const std::string bad = File("bad.txt", five + "boxqueue\tVersion:1|Moto4:Crate\n");
  EXPECT_EQ(Run({"import", "--data-dir", Dir(), bad}), 1);
  EXPECT_NE(err_.str().find(bad + ":6:"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("unknown box"), std::string::npos) << err_.str();
  ASSERT_EQ(Run({"dump", "--data-dir", Dir()}), 0);
  EXPECT_EQ(out_.str(), five + queue) << "nothing written";
}

TEST_F(SaveToolTest, MalformedImportIsRefusedWithItsLineAndWritesNothing) {
  const SavedTexts t = FreshTexts(1);
  const std::string good = DumpOf(t);
  // A good save goes in first, so each refusal below can be checked by dumping it again unchanged.
  ASSERT_EQ(Run({"import", "--data-dir", Dir(), File("good.txt", good)}), 0) << err_.str();

  struct Case {
    std::string content;
    const char* where;  // "FILE:LINE" suffix or key message
    const char* why;
  };
  const Case cases[] = {
      {"moto " + t.moto + "\n", ":1:", "KEY<TAB>TEXT"},
      {"moto\t" + t.moto + "\nsave\tx\n", ":2:", "unknown key \"save\""},
      {"moto\t" + t.moto + "\nslot\t" + t.slot + "\nmoto\t" + t.moto + "\n", ":3:", "first on line 1"},
      {"moto\t" + t.moto + "\n\nslot\tSlot1Status:x\n", ":3:", "Slot1Status"},
      {"moto\tMoto1Status:1\tx\n", ":1:", "tab"},
      {"moto\t" + t.moto + "\nslot\t" + t.slot + "\n", "", "key \"money\" missing"},
      // An old Mac file: one line of CRs, once read as a text holding a tab.
      {"moto\t" + t.moto + "\rslot\t" + t.slot + "\r", ":1:", "lone CR (CR-only line ends)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case gets its own file name, so the path in the message must be that of the file just
    // given.
    const std::string file = File("bad" + std::to_string(++n) + ".txt", c.content);
    EXPECT_EQ(Run({"import", "--data-dir", Dir(), file}), 1);
    EXPECT_NE(err_.str().find(file + c.where), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find(c.why), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("nothing written"), std::string::npos);
    ASSERT_EQ(Run({"dump", "--data-dir", Dir()}), 0);
    EXPECT_EQ(out_.str(), good);
  }
}

TEST_F(SaveToolTest, VerifyReportsDamagedTexts) {
  {
    PrefStore store;
    store.Open((dir_ / kStoreFileName).string(), config_.password, config_.salt);
    // Gives the count checked below, 2 of 3: the first entry is accepted, the second has a value
    // that is not a number, and the third names an unknown motorbike.
    store.SetString("moto", "Moto1Status:2|Moto1Status:x|Moto99Price:1");
    // Stored but empty, while "slot" is not stored at all: verify has to tell the two apart, and
    // reports both on the normal output rather than as errors.
    store.SetString("money", "");
    ASSERT_TRUE(store.Save());
  }
  EXPECT_EQ(Run({"verify", "--data-dir", Dir()}), 1);
  EXPECT_NE(err_.str().find("moto: 2 rejected of 3 entries"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("\"Moto99Price\" (unknown name)"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("verify: FAILED"), std::string::npos);
  EXPECT_NE(out_.str().find("money: empty"), std::string::npos);
  EXPECT_NE(out_.str().find("slot: missing"), std::string::npos);
}

TEST_F(SaveToolTest, StoreThatDoesNotAuthenticateIsReportedAndLeftInPlace) {
  ASSERT_EQ(Run({"import", "--data-dir", Dir(), File("in.txt", DumpOf(FreshTexts(3)))}), 0);
  const auto before = fs::file_size(dir_ / kStoreFileName);
  // A different password stands for a store this build cannot open; the file itself is intact, so
  // a command that replaced or moved it would destroy a good save.
  config_.password = "another-password1";
  for (const char* cmd : {"dump", "verify"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(Run({cmd, "--data-dir", Dir()}), 1);
    EXPECT_NE(err_.str().find(cmd == std::string("dump") ? "cannot be read" : "verify: FAILED"), std::string::npos)
        << err_.str();
    EXPECT_NE(err_.str().find((dir_ / kStoreFileName).string()), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("nothing was changed"), std::string::npos) << err_.str();
    // Only what was found: nothing moved, no fresh store.
    EXPECT_EQ(err_.str().find("kept it as"), std::string::npos) << err_.str();
    EXPECT_EQ(err_.str().find("started with"), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str().find("moto\t"), std::string::npos);
  }
  EXPECT_EQ(fs::file_size(dir_ / kStoreFileName), before);
  // Opening for play may set a bad store aside under another name; the tool must not, so no file
  // name here may hold "damaged".
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
}

// The sealed save file moves a game between data folders (a phone's browser
// and a desktop); anything else in its place changes nothing and says why.
TEST_F(SaveToolTest, ExportedSaveFileImportsElsewhereAndBadFilesChangeNothing) {
  const std::string dump = DumpOf(FreshTexts(42));
  ASSERT_EQ(Run({"import", "--data-dir", Dir(), File("in.txt", dump)}), 0) << err_.str();
  const std::string file = (dir_ / "game.motos-save").string();
  ASSERT_EQ(Run({"export", "--data-dir", Dir(), file}), 0) << err_.str();
  std::ifstream in(file, std::ios::binary);
  const std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(LooksLikeSaveFile(sealed));
  EXPECT_EQ(sealed.find("ScrewsSave"), std::string::npos) << "the texts are sealed, not in the clear";

  const fs::path other = dir_ / "other";
  fs::create_directory(other);
  ASSERT_EQ(Run({"import", "--data-dir", other.string(), file}), 0) << err_.str();
  ASSERT_EQ(Run({"dump", "--data-dir", other.string()}), 0) << err_.str();
  EXPECT_EQ(out_.str(), dump);

  // A second game in `other`, then bad files: it stays as it was.
  ASSERT_EQ(Run({"import", "--data-dir", other.string(), File("five.txt", DumpOf(FreshTexts(5)))}), 0);
  ASSERT_EQ(Run({"dump", "--data-dir", other.string()}), 0);
  const std::string before = out_.str();
  std::string flipped = sealed;
  // Changes one bit near the end and keeps the length, so the header still agrees and only the
  // seal can reveal the damage.
  flipped[flipped.size() - 5] ^= 0x20;
  std::string longer_head = sealed;
  // The header reads "motos-save", version, length. Position 11 is just past the first space, so
  // the search finds the one before the length, and a 9 is put in front of the number: 40 would
  // become 940. The file then promises more bytes than it holds, hence "cut short".
  longer_head.replace(longer_head.find(' ', 11), 1, " 9");
  SaveToolConfig foreign_build = config_;
  foreign_build.salt = "another-build-salt";
  struct Case {
    std::string name, bytes, why;
  };
  const Case cases[] = {
      {"cut short", sealed.substr(0, sealed.size() - 10), "cut short"},
      {"header only", sealed.substr(0, sealed.find('\n') + 1), "cut short"},
      {"one bit flipped", flipped, "damaged"},
      {"bytes after the end", sealed + "x", "bytes after its end"},
      {"length changed", longer_head, "cut short"},
      {"newer version", "motos-save 2 40\n" + sealed.substr(sealed.find('\n') + 1), "newer version"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run({"import", "--data-dir", other.string(), File("bad.motos-save", c.bytes)}), 1) << c.name;
    EXPECT_NE(err_.str().find(c.why), std::string::npos) << c.name << ": " << err_.str();
    EXPECT_NE(err_.str().find("nothing written"), std::string::npos) << c.name;
  }
  // Sealed by another build (another password or salt): it does not open.
  config_ = foreign_build;
  EXPECT_EQ(Run({"import", "--data-dir", (dir_ / "third").string(), file}), 1);
  EXPECT_NE(err_.str().find("another build"), std::string::npos) << err_.str();
  // The salt was the only difference, so putting it back opens `other` again; the dump then
  // answers for every refused import into it at once.
  config_.salt = "salt-for-tests-018";
  ASSERT_EQ(Run({"dump", "--data-dir", other.string()}), 0);
  EXPECT_EQ(out_.str(), before);
}

// What the checking tools find in a damaged store, text by text; the store
// and the folder are byte for byte as they were.
TEST_F(SaveToolTest, DamageIsNamedTextByTextAndNothingChanges) {
  // Opens its own connection per statement and closes it, so the tool later meets a finished file.
  // An ASSERT in a lambda leaves only the lambda, not the test.
  auto sql = [&](const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / kStoreFileName).string().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  };
  // One byte of a sealed text flipped in place.
  auto flip = [&](const std::string& key) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / kStoreFileName).string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* get = nullptr;
    sqlite3_prepare_v2(db, "SELECT sealed FROM prefs WHERE key = ?1", -1, &get, nullptr);
    sqlite3_bind_text(get, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(get), SQLITE_ROW);
    // Copied before the statement is finalized, because the column's pointer is no longer valid
    // after that.
    std::string sealed(static_cast<const char*>(sqlite3_column_blob(get, 0)), sqlite3_column_bytes(get, 0));
    sqlite3_finalize(get);
    // One bit in the middle, with length and row kept: the database stays well formed, and only
    // authentication of the text can fail.
    sealed[sealed.size() / 2] ^= 1;
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "UPDATE prefs SET sealed = ?1 WHERE key = ?2", -1, &put, nullptr);
    sqlite3_bind_blob(put, 1, sealed.data(), static_cast<int>(sealed.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(put, 2, key.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
    sqlite3_finalize(put);
    sqlite3_close(db);
  };
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::vector<std::string> said;  // on stderr, each
    // False for a text that opens properly but holds entries the game rejects: dump prints it as
    // it stands with exit code 0, while verify still fails.
    bool dump_fails = true;
  };
  const std::string db = (dir_ / kStoreFileName).string();
  // From one altered text to a file that is no store at all. With a row deleted, the remaining
  // texts still authenticate one by one, so only the binding across the whole save can show the
  // loss; with one text altered, the binding is reported as not checked.
  const Case cases[] = {
      {"one text altered", [&] { flip("money"); },
       {"money: FAILED: failed authentication", "binding: not checked (1 text(s) failed)", "verify: FAILED: 1 saved text failed"}},
      {"the box queue altered", [&] { flip(kBoxQueueKey); }, {"boxqueue: FAILED: failed authentication"}},
      {"a text deleted", [&] { sql("DELETE FROM prefs WHERE key = 'slot'"); },
       {"binding: FAILED: the texts are not the whole of save", "the texts are not one whole save"}},
      {"the box queue's text rejected", [&] {
         PrefStore store;
         store.Open(db, config_.password, config_.salt);
         store.SetString(kBoxQueueKey, "Version:1|Moto99:Box9");
         ASSERT_TRUE(store.Save());
       },
       {"boxqueue: 1 rejected of", "verify: FAILED: 1 saved text failed"}, false},
      {"an empty file", [&] { std::ofstream(db, std::ios::trunc); }, {"it is an empty file (0 bytes), not a saved game"}},
      {"not a store", [&] { std::ofstream(db, std::ios::trunc) << std::string(5000, 'x'); }, {"verify: FAILED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an emptied folder, because the damage of the one before may have left
    // a file that no longer opens.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const SavedTexts t = FreshTexts(4);
    ASSERT_EQ(Run({"import", "--data-dir", Dir(), File("in.txt", DumpOf(t))}), 0) << err_.str();
    // A waiting box, so the queue is a stored text too.
    {
      PrefStore store;
      store.Open(db, config_.password, config_.salt);
      store.SetString(kBoxQueueKey, BoxQueueText({{"Moto2", "Box1"}}));
      ASSERT_TRUE(store.Save());
    }
    c.spoil();
    // Maps file names to full contents, so a file that was added, removed, renamed or rewritten
    // makes two snapshots differ.
    auto snapshot = [&] {
      std::map<std::string, std::string> files;
      for (const auto& e : fs::directory_iterator(dir_)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        files[e.path().filename().string()] = ss.str();
      }
      return files;
    };
    // Taken after the damage, so that the commands are measured against the folder as they found
    // it. The comparison at the end covers verify and dump together.
    const auto before = snapshot();
    EXPECT_EQ(Run({"verify", "--data-dir", Dir()}), 1);
    for (const std::string& line : c.said) EXPECT_NE(err_.str().find(line), std::string::npos) << line << "\n" << err_.str();
    EXPECT_NE(err_.str().find("nothing was changed"), std::string::npos) << err_.str();
    EXPECT_EQ(err_.str().find("kept it as"), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str().find("verify: ok"), std::string::npos);
    EXPECT_EQ(Run({"dump", "--data-dir", Dir()}), c.dump_fails ? 1 : 0) << err_.str();
    EXPECT_EQ(snapshot(), before) << "a checking tool changed the folder";
  }
}

// Exit code 2 means the command line itself was wrong, 1 that the command was understood but its
// save or file failed, and 0 success, which includes asking for help.
TEST_F(SaveToolTest, UsageAndMissingStore) {
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"dump"}), 2);
  EXPECT_NE(err_.str().find("--data-dir is required"), std::string::npos);
  EXPECT_EQ(Run({"dump", "--data-dir"}), 2);
  EXPECT_EQ(Run({"dump", "--data-dir", Dir(), "--fast"}), 2);
  EXPECT_NE(err_.str().find("unknown option \"--fast\""), std::string::npos);
  EXPECT_EQ(Run({"erase", "--data-dir", Dir()}), 2);
  EXPECT_EQ(Run({"import", "--data-dir", Dir()}), 2);
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("usage: motos save dump"), std::string::npos);

  EXPECT_EQ(Run({"verify", "--data-dir", (dir_ / "nothing").string()}), 1);
  EXPECT_NE(err_.str().find("no saved game at"), std::string::npos);
  // Checking a folder that does not exist must not create it.
  EXPECT_FALSE(fs::exists(dir_ / "nothing"));
  EXPECT_EQ(Run({"import", "--data-dir", Dir(), (dir_ / "absent.txt").string()}), 1);
  EXPECT_NE(err_.str().find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace motos
