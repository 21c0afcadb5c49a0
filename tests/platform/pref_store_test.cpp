/*
 * Drives PrefStore, a store of sealed texts in an SQLite file, through its public calls while the
 * tests alter that file from outside. The fixture gives each test its own temporary folder and one
 * log list, and helpers write raw bytes or SQL into the file and read it back. The usual path is
 * to save texts, close the store, change the file, open it again, and then check the status, the
 * texts, the log lines and the files left in the folder. Closing comes before the outside change
 * so that no open connection holds pages or locks on the file being altered. Other tests cover a
 * writer killed in the middle of a save, stores sealed with an older key, a file that may not
 * grow, and an examination that leaves the file as it was.
 */
#include "platform/pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace motos {
namespace {

namespace fs = std::filesystem;

const std::string kPassword = "t3st-Pass_word#17";   // 17 characters, like the build's
const std::string kSalt = "Salt/for+tests=18x";      // 18 characters
const std::vector<std::string> kSaveKeys = {"moto", "slot", "money", "others", "services"};

// A file that cannot be opened reads as an empty string. The damage tests rely on this when they
// compare a -wal file that may not exist: absent before and absent after count as equal.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, and the next
// reader sees all the bytes. Earlier content is dropped, not written over in part.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The output sequence of mt19937 is fixed by the C++ standard, so the same size and seed give the
// same bytes again. Tests can therefore rebuild the expected content with a second call instead of
// keeping a copy.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

// Changes the file behind the store's back, as another program would;
// `in_journal` leaves the change in the -wal file, as a crash would.
void RawSql(const std::string& path, const std::string& sql, bool in_journal = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    // In write-ahead mode the last connection to close normally copies the log into the database
    // and deletes it. Setting this to 1 skips that step, so the change stays in the -wal file and
    // the main file remains as it was.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, in_journal ? 1 : 0, nullptr);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it; error stays null when the statement
    // succeeds.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked after the connection is closed, so failing SQL does not leave the file open or
    // locked for the rest of the test.
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Reads one sealed value, changes a single bit and writes it back through SQLite. The database
// stays well formed and the value keeps its length, so the store has to notice the damage from the
// value's content.
void FlipSealedByte(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* get = nullptr;
    sqlite3_prepare_v2(db, "SELECT sealed FROM prefs WHERE key = ?1", -1, &get, nullptr);
    sqlite3_bind_text(get, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(get), SQLITE_ROW);
    // The blob pointer belongs to the statement and dies with sqlite3_finalize, so the bytes are
    // copied out first.
    std::string sealed(static_cast<const char*>(sqlite3_column_blob(get, 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(get, 0)));
    sqlite3_finalize(get);
    // XOR with 1 is sure to change the byte, whatever it was. A value of 36 bytes would be altered
    // at index 18.
    sealed[sealed.size() / 2] ^= 0x01;
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "UPDATE prefs SET sealed = ?1 WHERE key = ?2", -1, &put, nullptr);
    sqlite3_bind_blob(put, 1, sealed.data(), static_cast<int>(sealed.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(put, 2, key.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(put), SQLITE_DONE);
    sqlite3_finalize(put);
    sqlite3_close(db);
}

// Lists the databases that were moved aside, as full paths, and leaves out the -wal, -shm and
// -journal files that may sit beside them. Directory order is unspecified, so callers compare the
// list when it should hold at most one entry, or look at its size.
std::vector<std::string> AsideFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".damaged-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place with a unique suffix, so it needs a
        // writable string, and the folder's real name is known after the call, not before.
        std::string pattern = (fs::temp_directory_path() / "pref_store_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/store.db";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The sink holds a pointer to the fixture and appends to its log, so a store using it must not
    // outlive the test. Stores opened one after another in a test add to the same list; a test
    // that counts lines for one step has to clear it or note its size first.
    PrefStore::LogSink Collect() {
        return [this](const std::string& line) { log_.push_back(line); };
    }

    // A store as a player's game leaves it: all five texts saved.
    void MakeSavedGame(const std::string& path) {
        PrefStore store;
        ASSERT_EQ(store.Open(path, kPassword, kSalt, Collect()).status, PrefStoreStatus::kCreated);
        // SetString keeps the text pending, so the file gets its texts from the one Save below.
        // Each text names its key, as in "money of the player", so a mix-up between keys would
        // show.
        for (const auto& key : kSaveKeys) store.SetString(key, key + " of the player");
        ASSERT_TRUE(store.Save());
    }

    std::string dir_;
    std::string path_;
    std::vector<std::string> log_;
};

TEST_F(PrefStoreTest, TextsSurviveReopenAndAreNotStoredInClear) {
    // The inputs cover an empty text, one of more than 20,000 bytes, non-ASCII UTF-8, SQL syntax
    // inside a key, and NUL bytes inside both key and text. The last pair gives explicit lengths,
    // 10 and 3, because building a string from the bare literal would stop at the first NUL.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"moto", "Moto1Status:2|Moto1Letter:|Moto1Price:300"},
        {"slot", ""},
        {"money", std::string(20000, '7') + "|MoneySaveZZ:999"},
        {"others", "LastConnectionDate:12/31/2024|Fidelity:\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
        {"it's'); DROP TABLE prefs;--", "key names are data, not SQL"},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
    };
    {
        PrefStore store;
        const auto opened = store.Open(path_, kPassword, kSalt, Collect());
        EXPECT_EQ(opened.status, PrefStoreStatus::kCreated);
        EXPECT_TRUE(opened.StartedFresh());
        for (const auto& [key, text] : texts) store.SetString(key, text);
        ASSERT_TRUE(store.Save());
        store.SetString("moto", "second save");  // replaces a saved row
        ASSERT_TRUE(store.Save());
    }
    // Searches the raw bytes for a piece of a text that a second save has since replaced, so clear
    // text left behind in an unused part of the file would be found too.
    EXPECT_EQ(ReadBytes(path_).find("Moto1Status"), std::string::npos);
    EXPECT_EQ(ReadBytes(path_).find("not SQL"), std::string::npos);

    PrefStore store;
    const auto opened = store.Open(path_, kPassword, kSalt, Collect());
    ASSERT_EQ(opened.status, PrefStoreStatus::kOpened) << opened.message;
    EXPECT_FALSE(opened.StartedFresh());
    EXPECT_EQ(store.GetString("moto"), "second save");
    // Starts at 1 because entry 0, "moto", was overwritten by the second save and is checked
    // above.
    for (std::size_t i = 1; i < texts.size(); ++i) {
        EXPECT_TRUE(store.HasKey(texts[i].first)) << i;
        EXPECT_EQ(store.GetString(texts[i].first), texts[i].second) << i;
    }
    // A key that was never set reads as an empty text, just like "slot", which was saved empty.
    // HasKey is what tells the two apart.
    EXPECT_FALSE(store.HasKey("services"));
    EXPECT_EQ(store.GetString("services"), "");
    EXPECT_TRUE(log_.empty());
}

// The simulator's scratch folder: commits that do not wait for the disk are
// still whole, read back, and the setting goes back for the game's stores.
TEST_F(PrefStoreTest, SavesThatDoNotWaitForTheDiskReadBackTheSame) {
    // The setting is static and so belongs to the process, not to one store. It is put back to
    // true further down, before the store is opened again.
    PrefStore::SetWaitForDisk(false);
    {
        PrefStore store;
        ASSERT_EQ(store.Open(path_, kPassword, kSalt, Collect()).status, PrefStoreStatus::kCreated);
        for (int i = 0; i < 3; ++i) {
            store.SetString("moto", "save " + std::to_string(i));
            ASSERT_TRUE(store.Save());
        }
    }
    // Closing folds the log into the file: the file alone holds the last save.
    std::error_code ec;
    // file_size reports a missing file through ec. Either no log at all or one of zero length
    // shows that nothing was left outside the main file.
    const auto wal = std::filesystem::file_size(path_ + "-wal", ec);
    EXPECT_TRUE(ec || wal == 0) << wal;
    PrefStore::SetWaitForDisk(true);
    PrefStore store;
    const auto opened = store.Open(path_, kPassword, kSalt, Collect());
    ASSERT_EQ(opened.status, PrefStoreStatus::kOpened) << opened.message;
    EXPECT_EQ(store.GetString("moto"), "save 2");
    // Checks that a file written without waiting takes a normal save once waiting is on again.
    store.SetString("moto", "waited for");
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(log_.empty());
}

TEST_F(PrefStoreTest, SetTextsArePendingUntilSave) {
    {
        PrefStore store;
        store.Open(path_, kPassword, kSalt, Collect());
        store.SetString("money", "saved");
        ASSERT_TRUE(store.Save());
        store.SetString("money", "pending");
        store.SetString("slot", "pending too");
        // Reads see the pending text ahead of the saved one, so the caller gets back what it last
        // set even before Save.
        EXPECT_EQ(store.GetString("money"), "pending");
        EXPECT_TRUE(store.HasKey("slot"));
        EXPECT_EQ(store.GetString("slot"), "pending too");
    }  // closed without Save, as a crash before the save would
    PrefStore store;
    ASSERT_EQ(store.Open(path_, kPassword, kSalt, Collect()).status, PrefStoreStatus::kOpened);
    EXPECT_EQ(store.GetString("money"), "saved");
    EXPECT_FALSE(store.HasKey("slot"));
}

// One way to harm a saved game. apply changes the file after it was written, and password and salt
// are what the store is then opened with. A case that is about wrong credentials has an empty
// apply and overrides those fields instead.
struct Damage {
    const char* name;
    std::function<void(const std::string& path)> apply;
    std::string password = kPassword;
    std::string salt = kSalt;
};

// The swap reads from a temporary copy because the UPDATE changes rows one at a time. Reading from
// prefs itself, "moto" would take the value of "money", and "money" would then take its own value
// back. Nonce and sealed bytes move as a pair, so each value is intact and merely stands under the
// wrong key.
const char* const kSwapMotoAndMoney =
    "CREATE TEMP TABLE old AS SELECT * FROM prefs;"
    "UPDATE prefs SET"
    " nonce = (SELECT nonce FROM old WHERE old.key = CASE prefs.key WHEN 'moto' THEN 'money' ELSE 'moto' END),"
    " sealed = (SELECT sealed FROM old WHERE old.key = CASE prefs.key WHEN 'moto' THEN 'money' ELSE 'moto' END)"
    " WHERE key IN ('moto', 'money');";

// Runs each kind of damage through the same steps: save a game, harm it, open it, and expect a
// recovered, empty, working store with the harmed file kept byte for byte under another name.
TEST_F(PrefStoreTest, DamagedOrForeignStoreIsKeptAsideAndReplacedByAFreshOne) {
    const std::vector<Damage> cases = {
        {"values swapped between keys", [](const std::string& path) { RawSql(path, kSwapMotoAndMoney); }},
        {"values swapped, change still in the journal",
         [](const std::string& path) { RawSql(path, kSwapMotoAndMoney, true); }},
        {"one byte of a value flipped", [](const std::string& path) { FlipSealedByte(path, "others"); }},
        {"other password", [](const std::string&) {}, "other-Password-17"},
        {"other salt", [](const std::string&) {}, kPassword, "other/Salt+text=18"},
        {"random bytes", [](const std::string& path) { WriteBytes(path, RandomBytes(8192, 1)); }},
        {"cut short",
         [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
        {"another program's database",
         [](const std::string& path) {
             // Removing the file first leaves a valid SQLite database that has none of the store's
             // tables, which is a different case from random bytes.
             fs::remove(path);
             RawSql(path, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
         }},
        {"newer schema version",
         [](const std::string& path) { RawSql(path, "UPDATE meta SET value = 2 WHERE name = 'schema_version'"); }},
        {"a trigger added",
         [](const std::string& path) {
             // The tables and their rows stay correct here, but the trigger would empty prefs on
             // the next insert. A check of the rows alone would not see it.
             RawSql(path, "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;");
         }},
        // The five texts make one save: none may come from another or go missing.
        {"money text of an earlier save grafted in",
         [](const std::string& path) {
             // The copy is taken before the later save, so it holds a "money" value sealed with
             // the same password and salt under the same key name. That value is valid by itself;
             // it just belongs to a different save than the other four.
             fs::copy_file(path, path + ".earlier");
             {
                 PrefStore later;
                 ASSERT_EQ(later.Open(path, kPassword, kSalt, [](const std::string&) {}).status,
                           PrefStoreStatus::kOpened);
                 later.SetString("money", "MoneySaveK:900");
                 ASSERT_TRUE(later.Save());
             }
             // ATTACH makes the earlier copy readable on the same connection as e.prefs. The nonce
             // has to travel with the sealed bytes, since a value cannot be opened with another
             // nonce.
             RawSql(path, "ATTACH '" + path + ".earlier' AS e;"
                          "UPDATE prefs SET nonce = (SELECT nonce FROM e.prefs WHERE key = 'money'),"
                          " sealed = (SELECT sealed FROM e.prefs WHERE key = 'money') WHERE key = 'money';");
             fs::remove(path + ".earlier");
         }},
        {"money text of another game grafted in",
         [](const std::string& path) {
             {
                 PrefStore other;
                 // The other game uses the same password and salt, so its "money" text is sealed
                 // under the right name too and differs from the player's in its content alone.
                 other.Open(path + ".other", kPassword, kSalt, [](const std::string&) {});
                 for (const auto& key : kSaveKeys) other.SetString(key, key + " of another player");
                 ASSERT_TRUE(other.Save());
             }
             RawSql(path, "ATTACH '" + path + ".other' AS o;"
                          "UPDATE prefs SET nonce = (SELECT nonce FROM o.prefs WHERE key = 'money'),"
                          " sealed = (SELECT sealed FROM o.prefs WHERE key = 'money') WHERE key = 'money';");
             fs::remove(path + ".other");
         }},
        {"one text deleted", [](const std::string& path) { RawSql(path, "DELETE FROM prefs WHERE key = 'money'"); }},
        {"every text deleted", [](const std::string& path) { RawSql(path, "DELETE FROM prefs"); }},
        {"save number changed",
         [](const std::string& path) { RawSql(path, "UPDATE meta SET value = value + 1 WHERE name = 'save_number'"); }},
        {"binding removed, as if an earlier build wrote it",
         [](const std::string& path) {
             // The key_derivation row that new stores record is left in place. The store built by
             // MakeArgon2idStore has neither that row nor the binding rows, and that one is
             // expected to open.
             RawSql(path, "DELETE FROM meta WHERE name IN ('binding_version', 'save_number', 'set_digest')");
         }},
        {"newer binding version",
         [](const std::string& path) { RawSql(path, "UPDATE meta SET value = 2 WHERE name = 'binding_version'"); }},
    };
    for (const auto& damage : cases) {
        SCOPED_TRACE(damage.name);
        // The index comes from the distance between the element's address and the start of the
        // vector, so the loop must take damage by reference. The first case works in folder "0",
        // the next in "1", and files kept by one case cannot be counted in another.
        const std::string dir = dir_ + "/" + std::to_string(&damage - cases.data());
        const std::string path = dir + "/store.db";
        fs::create_directory(dir);
        MakeSavedGame(path);
        damage.apply(path);
        // Taken after the damage and before Open, because Open moves the file away. In the case
        // that leaves its change in the journal, the main file alone does not show the swap, so
        // the -wal bytes are kept as well.
        const std::string original = ReadBytes(path);
        const std::string original_journal = ReadBytes(path + "-wal");
        ASSERT_FALSE(original.empty());
        log_.clear();

        PrefStore store;
        const auto opened = store.Open(path, damage.password, damage.salt, Collect());
        EXPECT_EQ(opened.status, PrefStoreStatus::kRecovered) << opened.message;
        EXPECT_TRUE(opened.StartedFresh());
        EXPECT_TRUE(opened.Persistent());
        for (const auto& key : kSaveKeys) EXPECT_FALSE(store.HasKey(key)) << key;

        // Exactly one file was set aside, and it is the one the result names.
        ASSERT_EQ(AsideFiles(dir), std::vector<std::string>{opened.moved_aside});
        // rfind with start position 0 can match at the beginning alone, so this is a prefix test:
        // the kept copy stays in the same folder under the store's own name.
        EXPECT_EQ(opened.moved_aside.rfind(path + ".damaged-", 0), 0u) << opened.moved_aside;
        EXPECT_TRUE(ReadBytes(opened.moved_aside) == original);
        // The journal must move together with its database and take its new name. Left behind, it
        // would sit beside the fresh store, and the kept copy would lack the changes it holds.
        EXPECT_TRUE(ReadBytes(opened.moved_aside + "-wal") == original_journal);

        ASSERT_EQ(log_.size(), 1u);
        EXPECT_NE(log_[0].find(opened.moved_aside), std::string::npos) << log_[0];
        // Both pairs are searched for, the one used to open and the one that sealed the file,
        // since they differ in the cases with another password or salt.
        for (const std::string& secret : {damage.password, damage.salt, kPassword, kSalt}) {
            EXPECT_EQ(log_[0].find(secret), std::string::npos) << log_[0];
        }

        // The fresh store is a working one.
        store.SetString("moto", "new game");
        ASSERT_TRUE(store.Save());
        store.Close();
        PrefStore again;
        ASSERT_EQ(again.Open(path, damage.password, damage.salt, Collect()).status, PrefStoreStatus::kOpened);
        EXPECT_EQ(again.GetString("moto"), "new game");
        // Saving to the fresh store must not touch the copy set aside.
        EXPECT_TRUE(ReadBytes(opened.moved_aside) == original);
    }
}

// A store written by the build before the texts were bound (tests/platform/fixtures/store_v1.db,
// made with this file's password and salt): read as it is, bound at its next save.
TEST_F(PrefStoreTest, StoreOfAnEarlierBuildOpensAndIsBoundAtItsNextSave) {
    // Works on a copy, because the save below rewrites the file and the fixture has to stay as the
    // earlier build wrote it.
    fs::copy_file(fs::path(MOTOS_SOURCE_DIR) / "tests/platform/fixtures/store_v1.db", path_);
    // Reads one number from the meta table over its own read-only connection, outside the store. A
    // missing row gives -1, which is how the test sees that the fixture has no binding yet.
    auto meta = [&](const char* name) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = ?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, name, -1, SQLITE_STATIC);
        const long long value = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
        sqlite3_finalize(q);
        sqlite3_close(db);
        return value;
    };
    EXPECT_EQ(meta("binding_version"), -1);
    {
        PrefStore store;
        const auto opened = store.Open(path_, kPassword, kSalt, Collect());
        ASSERT_EQ(opened.status, PrefStoreStatus::kOpened) << opened.message;
        EXPECT_EQ(store.GetString("money"), "MoneySave:0|MoneySaveK:20");
        EXPECT_EQ(store.GetString("services"), "PlayTime:12.5|Ads:True");
        // One text is changed. Afterwards "moto", which is not set here, must still be readable,
        // so the save that adds the binding has to carry over the texts it was not given.
        store.SetString("others", "GuideWelcome:1|ScrewsSave:6");
        ASSERT_TRUE(store.Save());
    }
    EXPECT_EQ(meta("binding_version"), 1);
    // Numbering starts with the first bound save, so a converted store stands at 1.
    EXPECT_EQ(meta("save_number"), 1);
    PrefStore again;
    ASSERT_EQ(again.Open(path_, kPassword, kSalt, Collect()).status, PrefStoreStatus::kOpened);
    EXPECT_EQ(again.GetString("moto"), "Moto1Status:2|Moto1Letter:K|Moto1Price:300");
    EXPECT_EQ(again.GetString("others"), "GuideWelcome:1|ScrewsSave:6");
    EXPECT_TRUE(log_.empty());
}

// Kept copies carry a time stamp that counts whole seconds, and two recoveries can easily fall
// within the same second. The second must then find another name instead of replacing the first
// copy.
TEST_F(PrefStoreTest, SecondDamageDoesNotOverwriteTheFirstKeptCopy) {
    std::vector<std::string> kept;
    for (unsigned seed : {1u, 2u}) {
        WriteBytes(path_, RandomBytes(4096, seed));
        PrefStore store;
        const auto opened = store.Open(path_, kPassword, kSalt, Collect());
        ASSERT_EQ(opened.status, PrefStoreStatus::kRecovered);
        kept.push_back(opened.moved_aside);
    }
    ASSERT_NE(kept[0], kept[1]);
    EXPECT_TRUE(ReadBytes(kept[0]) == RandomBytes(4096, 1));
    EXPECT_TRUE(ReadBytes(kept[1]) == RandomBytes(4096, 2));

    // A journal alone at the would-be name takes the name too: the kept copy
    // must not sit beside a stranger's -wal, which SQLite would replay into it.
    std::vector<std::string> strays;
    const std::time_t now = std::time(nullptr);
    // Open picks its name from the clock a moment later, so stray journals are laid for a window
    // of seconds around now. Five seconds with three suffixes each give at most 15 names, enough
    // to cover the name it would try first.
    for (std::time_t t = now - 1; t <= now + 3; ++t) {
        std::tm local{};
        char stamp[32];
        localtime_r(&t, &local);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        for (const char* n : {"", "-2", "-3"}) {
            const std::string name = path_ + ".damaged-" + stamp + n;
            // Copies kept by the loop above already use some of these names. They are skipped, so
            // that no stray journal is put beside a real kept database.
            if (fs::exists(name)) continue;
            WriteBytes(name + "-wal", "stray");
            strays.push_back(name + "-wal");
        }
    }
    WriteBytes(path_, RandomBytes(4096, 3));
    PrefStore store;
    const auto opened = store.Open(path_, kPassword, kSalt, Collect());
    ASSERT_EQ(opened.status, PrefStoreStatus::kRecovered);
    // Whichever name was chosen, it had no journal beside it; the strays themselves must be
    // neither removed nor overwritten.
    EXPECT_FALSE(fs::exists(opened.moved_aside + "-wal")) << opened.moved_aside;
    EXPECT_TRUE(ReadBytes(opened.moved_aside) == RandomBytes(4096, 3));
    for (const std::string& stray : strays) EXPECT_EQ(ReadBytes(stray), "stray") << stray;
}

TEST_F(PrefStoreTest, UnusablePlaceIsLeftAloneAndSavesReportFailure) {
    WriteBytes(dir_ + "/a_file", "not a folder");
    fs::create_directory(dir_ + "/a_folder");
    // The first path needs a folder where a plain file stands, and the second is itself a folder.
    // In neither case is there a damaged store to move aside, so the answer is kUnavailable and
    // not kRecovered.
    for (const std::string& path : {dir_ + "/a_file/store.db", dir_ + "/a_folder"}) {
        SCOPED_TRACE(path);
        log_.clear();
        PrefStore store;
        const auto opened = store.Open(path, kPassword, kSalt, Collect());
        EXPECT_EQ(opened.status, PrefStoreStatus::kUnavailable);
        EXPECT_TRUE(opened.StartedFresh());
        EXPECT_FALSE(opened.Persistent());
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_NE(log_[0].find(path), std::string::npos) << log_[0];

        store.SetString("moto", "kept in memory");
        EXPECT_EQ(store.GetString("moto"), "kept in memory");
        EXPECT_FALSE(store.Save());
        // One line came from Open and one from the failed Save. The text stays readable
        // afterwards, so a game can play on without a usable file.
        EXPECT_EQ(log_.size(), 2u);
        EXPECT_EQ(store.GetString("moto"), "kept in memory");
    }
    EXPECT_EQ(ReadBytes(dir_ + "/a_file"), "not a folder");
    EXPECT_TRUE(fs::is_directory(dir_ + "/a_folder"));
    EXPECT_TRUE(AsideFiles(dir_).empty());
}

// Five texts that carry the number of the save that wrote them, large
// enough that a save spans many pages.
std::string SaveText(const std::string& key, long generation) {
    // SaveText("moto", 3) gives "moto:3|" followed by 6,000 times the letter m, 6,007 bytes. The
    // five texts of one save come to a little over 30,000 bytes.
    return key + ":" + std::to_string(generation) + "|" + std::string(6000, key[0]);
}

long GenerationOf(const std::string& text) {
    // atol stops at the first character that is not a digit, so "moto:3|mmm" gives 3. A text
    // without a colon, such as the empty one of a missing key, gives -1.
    const auto colon = text.find(':');
    return colon == std::string::npos ? -1 : std::atol(text.c_str() + colon + 1);
}

// Body of the child process: it saves generation after generation until it is killed. Failures
// leave through _exit, each with its own code, so the child skips the exit handlers and output
// buffers inherited from the test program and never returns into the test.
[[noreturn]] void SaveForever(const std::string& path, int ready_fd) {
    try {
        PrefStore store;
        if (store.Open(path, kPassword, kSalt, [](const std::string&) {}).status != PrefStoreStatus::kOpened) {
            _exit(2);
        }
        long generation = GenerationOf(store.GetString("moto"));
        // told is false in the first round alone, so one byte is sent, and that after the first
        // save has succeeded. The parent does not start its countdown before then.
        for (bool told = false;; told = true) {
            ++generation;
            for (const auto& key : kSaveKeys) store.SetString(key, SaveText(key, generation));
            if (!store.Save()) _exit(3);
            if (!told && write(ready_fd, "r", 1) != 1) _exit(4);
        }
    } catch (...) {
        // An exception must not unwind out of here, or the forked copy would go on running the
        // parent's test code.
        _exit(5);
    }
}

TEST_F(PrefStoreTest, KilledWhileSavingLeavesOneWholeSave) {
    {
        PrefStore store;
        store.Open(path_, kPassword, kSalt, Collect());
        for (const auto& key : kSaveKeys) store.SetString(key, SaveText(key, 0));
        ASSERT_TRUE(store.Save());
    }  // no connection may cross the fork
    // Seeded anew on each run, so the kill lands at different points of a save. The delay is
    // between 0 and 20 milliseconds after the child's first save.
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 20000);
    long last = 0;
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            SaveForever(path_, ready[1]);
        }
        // The parent gives up its copy of the write end. If it kept it, a child that died early
        // would never cause an end of file, and the read below would block for good; this way read
        // returns 0 and started is false.
        close(ready[1]);
        char byte = 0;
        const bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        if (started) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone matters for more than its status: its file locks are
        // released when it ends, and the store is opened right after.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // This prints the raw wait status, not the exit code. On Linux a child that left with
        // _exit(3) shows as 768.
        ASSERT_TRUE(started) << "child ended early, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        PrefStore store;
        const auto opened = store.Open(path_, kPassword, kSalt, Collect());
        ASSERT_EQ(opened.status, PrefStoreStatus::kOpened) << opened.message;
        const long generation = GenerationOf(store.GetString("moto"));
        // The child continues from the stored number and reports after its first save. In round 0
        // the file starts at generation 0, so at least 1 must be found, and each later round must
        // pass the one before.
        EXPECT_GT(generation, last);  // the child's first save was complete
        for (const auto& key : kSaveKeys) {
            const std::string text = store.GetString(key);
            // All five must carry the same number. A save that was cut off may be missing as a
            // whole, but it may not leave some texts new and others old.
            EXPECT_EQ(GenerationOf(text), generation) << key;
            EXPECT_TRUE(text == SaveText(key, generation)) << key;
        }
        last = generation;
    }
    EXPECT_TRUE(AsideFiles(dir_).empty());
}

}  // namespace
}  // namespace motos

namespace motos {
namespace {

// A store as builds before the BLAKE2b key wrote it: no record of the key
// derivation, every value sealed with an Argon2id key.
void MakeArgon2idStore(const std::string& path, const std::vector<std::pair<std::string, std::string>>& texts) {
    // libsodium must be initialised before its other calls. The result is 1 when that was already
    // done, so anything from 0 up is accepted.
    ASSERT_GE(sodium_init(), 0);
    unsigned char salt[crypto_pwhash_SALTBYTES];
    // crypto_pwhash takes a salt of one fixed size, so the 18 characters of the salt text are
    // hashed down to that size.
    crypto_generichash(salt, sizeof salt, reinterpret_cast<const unsigned char*>(kSalt.data()), kSalt.size(),
                       nullptr, 0);
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    ASSERT_EQ(crypto_pwhash(key, sizeof key, kPassword.data(), kPassword.size(), salt,
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    // These are the two tables with a schema version and nothing else: no key_derivation row and
    // no binding rows. The test below depends on their absence.
    RawSql(path,
           "CREATE TABLE meta (name TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
           "INSERT INTO meta (name, value) VALUES ('schema_version', 1);"
           "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, nonce BLOB NOT NULL, sealed BLOB NOT NULL);");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (const auto& [name, text] : texts) {
        unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
        randombytes_buf(nonce, sizeof nonce);
        // The sealed form is longer than the text by the authentication tag of 16 bytes. "moto of
        // an old build" has 20 bytes and becomes 36.
        std::vector<unsigned char> sealed(text.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
        unsigned long long size = 0;
        // The key's name goes in as associated data. It is not stored in the sealed bytes, but
        // opening the value under another name fails.
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            sealed.data(), &size, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
            reinterpret_cast<const unsigned char*>(name.data()), name.size(), nullptr, nonce, key);
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO prefs (key, nonce, sealed) VALUES (?1, ?2, ?3)", -1, &put, nullptr);
        sqlite3_bind_text(put, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(put, 2, nonce, sizeof nonce, SQLITE_TRANSIENT);
        sqlite3_bind_blob(put, 3, sealed.data(), static_cast<int>(size), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(put), SQLITE_DONE);
        sqlite3_finalize(put);
    }
    sqlite3_close(db);
}

// Returns the first column of the first row as raw bytes, so it serves for text and blob columns
// alike. A query that fails or finds no row gives "(none)", which differs from an empty value.
std::string QueryText(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    std::string out = "(none)";
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW) {
        // The blob is fetched before its size is asked for, because the fetch may convert the
        // value and the size refers to the converted form. SQLite returns a null pointer for an
        // empty blob, hence the fallback to "".
        const void* blob = sqlite3_column_blob(q, 0);
        out.assign(blob ? static_cast<const char*>(blob) : "", static_cast<std::size_t>(sqlite3_column_bytes(q, 0)));
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return out;
}

TEST_F(PrefStoreTest, StoreOfAnEarlierBuildIsReadAndSealedAgainAtItsNextSave) {
    MakeArgon2idStore(path_, {{"moto", "moto of an old build"}, {"money", "money of an old build"}});
    // The old sealed bytes are kept for comparison, as the decrypted text alone could not show
    // whether "money" was sealed again.
    const std::string money_before = QueryText(path_, "SELECT sealed FROM prefs WHERE key = 'money'");
    {
        PrefStore store;
        const auto opened = store.Open(path_, kPassword, kSalt, Collect());
        ASSERT_EQ(opened.status, PrefStoreStatus::kOpened) << opened.message;
        EXPECT_EQ(store.GetString("moto"), "moto of an old build");
        EXPECT_EQ(store.GetString("money"), "money of an old build");
        // Reading changes nothing in the file.
        EXPECT_EQ(QueryText(path_, "SELECT value FROM meta WHERE name = 'key_derivation'"), "(none)");
        store.SetString("moto", "moto of this build");
        ASSERT_TRUE(store.Save());
    }
    // The file records one derivation for all its texts, so once this row changes, every value has
    // to be under the new key. A "money" left under the Argon2id key could no longer be opened by
    // what the row says.
    EXPECT_EQ(QueryText(path_, "SELECT value FROM meta WHERE name = 'key_derivation'"), "blake2b-keyed-1");
    // The text not saved again was sealed again all the same.
    EXPECT_NE(QueryText(path_, "SELECT sealed FROM prefs WHERE key = 'money'"), money_before);

    PrefStore store;
    const auto opened = store.Open(path_, kPassword, kSalt, Collect());
    ASSERT_EQ(opened.status, PrefStoreStatus::kOpened) << opened.message;
    EXPECT_EQ(store.GetString("moto"), "moto of this build");
    EXPECT_EQ(store.GetString("money"), "money of an old build");
}

TEST_F(PrefStoreTest, NewStoreRecordsItsKeyDerivationAndAnUnknownOneIsDamage) {
    MakeSavedGame(path_);
    EXPECT_EQ(QueryText(path_, "SELECT value FROM meta WHERE name = 'key_derivation'"), "blake2b-keyed-1");
    // The texts and their seals stay untouched; the name of the derivation is the sole change. The
    // store has to refuse a method it does not know instead of trying one of its own.
    RawSql(path_, "UPDATE meta SET value = 'scrypt-of-the-future' WHERE name = 'key_derivation'");
    PrefStore store;
    const auto opened = store.Open(path_, kPassword, kSalt, Collect());
    EXPECT_EQ(opened.status, PrefStoreStatus::kRecovered);
    EXPECT_NE(opened.message.find("unknown key derivation"), std::string::npos) << opened.message;
    EXPECT_EQ(AsideFiles(dir_).size(), 1u);
}

}  // namespace
}  // namespace motos

namespace motos {
namespace {

// A full disk made in the process (the file capped at its size), so this runs
// wherever the tests run; tests/app/store_place_test does it on a real small disk.
TEST_F(PrefStoreTest, ASaveFailingForSpaceKeepsTheLastOneAndSucceedsOnceThereIsRoom) {
    PrefStore store;
    ASSERT_EQ(store.Open(path_, kPassword, kSalt, Collect()).status, PrefStoreStatus::kCreated);
    for (const auto& key : kSaveKeys) store.SetString(key, key + " of the player");
    ASSERT_TRUE(store.Save());
    // Each save folds its write-ahead log into the file and cuts it.
    std::error_code ec;
    // The store is still open here, so the log is emptied by the save itself and not by closing. A
    // missing log counts as zero length.
    EXPECT_EQ(fs::exists(path_ + "-wal") ? fs::file_size(path_ + "-wal", ec) : 0u, 0u);

    store.LimitPagesForTest(1);  // no page beyond what the file has now
    // 200,000 random bytes are far more than the small saved file has room for, so the save has to
    // ask for new pages and meets the cap.
    const std::string big = RandomBytes(200000, 3);
    store.SetString("money", big);
    EXPECT_FALSE(store.Save());
    EXPECT_NE(store.NotSavingReason().find("is full"), std::string::npos) << store.NotSavingReason();
    // The failed text stays pending and the store says a retry makes sense. The later Save depends
    // on this, since the text is not set a second time.
    EXPECT_TRUE(store.HasUnsaved());
    EXPECT_TRUE(store.CanRetry());
    // Retried while still full: one log line, not one a try.
    const std::size_t lines = log_.size();
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(log_.size(), lines);
    {
        PrefStore other;  // what is on disk is the last good save, whole
        // A second connection, opened while the first still holds the unsaved text, sees what was
        // committed. It must find a normal store, neither damaged nor half written.
        ASSERT_EQ(other.Open(path_, kPassword, kSalt, Collect()).status, PrefStoreStatus::kOpened);
        EXPECT_EQ(other.GetString("money"), "money of the player");
    }
    store.LimitPagesForTest(1 << 30);  // room again
    // Writes the text still pending from before the cap was lifted; success also clears the reason
    // for not saving.
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(store.HasUnsaved());
    EXPECT_EQ(store.NotSavingReason(), "");
    EXPECT_EQ(fs::exists(path_ + "-wal") ? fs::file_size(path_ + "-wal", ec) : 0u, 0u);
    store.Close();
    PrefStore reopened;
    ASSERT_EQ(reopened.Open(path_, kPassword, kSalt, Collect()).status, PrefStoreStatus::kOpened);
    EXPECT_EQ(reopened.GetString("money"), big);
}

TEST_F(PrefStoreTest, ExamineNamesEachFailedTextAndMovesNothing) {
    MakeSavedGame(path_);
    {
        PrefStore store;  // one text altered in place
        ASSERT_EQ(store.Open(path_, kPassword, kSalt, Collect()).status, PrefStoreStatus::kOpened);
    }
    // Forty zero bytes are no valid seal for either key, while the rows and the tables stay in
    // order. Two of the five texts fail and three can still be read.
    RawSql(path_, "UPDATE prefs SET sealed = zeroblob(40) WHERE key IN ('slot', 'services')");
    const std::string before = ReadBytes(path_);
    const PrefStoreExamination found = PrefStore::Examine(path_, kPassword, kSalt);
    EXPECT_EQ(found.verdict, PrefStoreExamination::Verdict::kDamaged);
    ASSERT_EQ(found.failed_texts.size(), 2u);
    // The failures come in alphabetical order of their keys, not in the order the texts were
    // saved, where "slot" comes before "services".
    EXPECT_EQ(found.failed_texts[0].first, "services");
    EXPECT_EQ(found.failed_texts[1].first, "slot");
    EXPECT_EQ(found.texts.size(), 3u);  // the others still authenticate
    EXPECT_EQ(found.texts.at("money"), "money of the player");
    // The binding covers the set of texts as a whole, so it fails even though three of them still
    // open one by one.
    EXPECT_FALSE(found.binding_ok);
    // Unlike Open, Examine must neither rewrite the file nor move it aside, so both the bytes and
    // the folder are checked.
    EXPECT_EQ(ReadBytes(path_), before);
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos);

    // A file of zero length and a missing file get verdicts of their own, so neither is reported
    // as damage.
    WriteBytes(path_, "");
    EXPECT_EQ(PrefStore::Examine(path_, kPassword, kSalt).verdict, PrefStoreExamination::Verdict::kEmptyFile);
    EXPECT_EQ(PrefStore::Examine(dir_ + "/none.db", kPassword, kSalt).verdict, PrefStoreExamination::Verdict::kNoFile);
}

}  // namespace
}  // namespace motos
