#include "platform/pref_store.h"

#include "platform/damaged_file.h"
#include "platform/store_binding.h"

#include "platform/log.h"

#include <sodium.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

namespace motos {
namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
using SecretKey = std::array<unsigned char, kKeyBytes>;

// The files SQLite keeps beside the database; they belong to it and move with it.

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// How a store's key is made from the build's password and salt; the store
// records it in its meta table ("key_derivation"). The password and salt ship
// inside every copy of the game, so a slow, memory-hard derivation protects
// nothing here and only costs start-up time and memory: stores are written
// with a keyed BLAKE2b. Stores of earlier builds have no record and were
// sealed with Argon2id; they are still read, and re-sealed at their next save.
enum class KeyDerivation { kArgon2id, kBlake2b };
constexpr KeyDerivation kCurrentDerivation = KeyDerivation::kBlake2b;
constexpr const char* kBlake2bName = "blake2b-keyed-1";

// (password length, password): keeps ("ab","c") apart from ("a","bc").
void HashPassword(crypto_generichash_state& state, const std::string& password) {
    const std::uint64_t password_size = password.size();
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&password_size),
                              sizeof password_size);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.data()),
                              password.size());
}

bool DeriveBlake2b(const std::string& password, const std::string& salt, SecretKey& out) {
    // The salt, of any length, becomes the 32-byte key of the hash.
    unsigned char salt_key[crypto_generichash_KEYBYTES];
    crypto_generichash(salt_key, sizeof salt_key, reinterpret_cast<const unsigned char*>(salt.data()),
                       salt.size(), nullptr, 0);
    static constexpr char kContext[] = "motos preference store key";
    crypto_generichash_state state;
    crypto_generichash_init(&state, salt_key, sizeof salt_key, out.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kContext), sizeof kContext - 1);
    HashPassword(state, password);
    crypto_generichash_final(&state, out.data(), out.size());
    sodium_memzero(salt_key, sizeof salt_key);
    return true;
}

bool DeriveArgon2id(const std::string& password, const std::string& salt, SecretKey& out) {
    // The build's salt is a text of any length; Argon2id wants exactly SALTBYTES.
    unsigned char salt_bytes[crypto_pwhash_SALTBYTES];
    crypto_generichash(salt_bytes, sizeof salt_bytes,
                       reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), nullptr, 0);
    return crypto_pwhash(out.data(), out.size(), password.data(), password.size(), salt_bytes,
                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// Argon2id costs ~80 ms and 64 MiB, so each (derivation, password, salt) is
// derived once per process. The cache is indexed by a hash of the three, so
// the texts themselves are not kept.
bool DeriveKey(KeyDerivation kind, const std::string& password, const std::string& salt, SecretKey& out) {
    using CacheId = std::array<unsigned char, 32>;
    static std::mutex mutex;
    static std::vector<std::pair<CacheId, SecretKey>> cache;

    CacheId id;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, id.size());
    const unsigned char kind_byte = static_cast<unsigned char>(kind);
    crypto_generichash_update(&state, &kind_byte, 1);
    HashPassword(state, password);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(salt.data()),
                              salt.size());
    crypto_generichash_final(&state, id.data(), id.size());

    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& entry : cache) {
        if (sodium_memcmp(entry.first.data(), id.data(), id.size()) == 0) {
            out = entry.second;
            return true;
        }
    }
    SecretKey key;
    const bool ok = kind == KeyDerivation::kArgon2id ? DeriveArgon2id(password, salt, key)
                                                     : DeriveBlake2b(password, salt, key);
    if (!ok) return false;
    cache.emplace_back(id, key);
    out = key;
    sodium_memzero(key.data(), key.size());
    return true;
}

using AssociatedData = std::vector<unsigned char>;

// Earlier builds sealed each value with its key name alone.
AssociatedData LegacyAssociatedData(const std::string& name) { return AssociatedData(name.begin(), name.end()); }

// The key name is part of the associated data: a sealed value moved under
// another key no longer authenticates (nor one from another save, see
// store_binding.h).
void Seal(const SecretKey& key, const AssociatedData& ad, const std::string& text,
          std::vector<unsigned char>& nonce, std::vector<unsigned char>& sealed) {
    nonce.resize(kNonceBytes);
    randombytes_buf(nonce.data(), nonce.size());
    sealed.resize(text.size() + kTagBytes);
    unsigned long long sealed_size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data(), &sealed_size, reinterpret_cast<const unsigned char*>(text.data()),
        text.size(), ad.data(), ad.size(), nullptr, nonce.data(), key.data());
    sealed.resize(sealed_size);
}

bool Unseal(const SecretKey& key, const AssociatedData& ad, const unsigned char* nonce,
          const unsigned char* sealed, std::size_t sealed_size, std::string& text) {
    if (sealed_size < kTagBytes) return false;
    std::vector<unsigned char> plain(sealed_size - kTagBytes);
    unsigned long long plain_size = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), &plain_size, nullptr, sealed, sealed_size, ad.data(), ad.size(), nonce,
            key.data()) != 0) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(plain.data()), plain_size);
    return true;
}

// Key names read from a file that may be foreign go into a log line: keep
// them short and printable.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (out.size() >= 40) {
            out += "...";
            break;
        }
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return out;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepare_rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string SqliteError(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (text.empty()) text = sqlite3_errstr(rc);
    return text;
}

// What a look at an existing file found.
enum class Finding {
    kGood,      // our store, every value authenticated
    kEmpty,     // a database without any tables (an empty file, an interrupted first start)
    kDamaged,   // not ours or not intact: keep it aside
    kUnusable,  // could not be read for reasons outside the file (locked, I/O): leave it be
};

struct Inspection {
    Finding finding = Finding::kUnusable;
    std::string why;
    bool binding_failed = false;  // the texts authenticate but are not one whole save
};

// Codes that speak of the file's content rather than of the machine.
bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

Inspection Failed(sqlite3* db, int rc, const char* what) {
    Inspection result;
    result.finding = IsDamage(rc) ? Finding::kDamaged : Finding::kUnusable;
    result.why = std::string(what) + ": " + SqliteError(db, rc);
    return result;
}

Inspection Damaged(std::string why) { return {Finding::kDamaged, std::move(why)}; }

// The binding entries of the meta table; none in a store of an earlier build.
Inspection ReadBinding(sqlite3* db, SaveBinding& binding) {
    binding = SaveBinding{};
    Statement meta(db, "SELECT name, value FROM meta WHERE name IN ('binding_version', 'save_number', 'set_digest')");
    if (meta.prepare_rc() != SQLITE_OK) return Failed(db, meta.prepare_rc(), "cannot read the save binding");
    bool has_version = false, has_number = false, has_digest = false;
    int rc;
    while ((rc = sqlite3_step(meta.get())) == SQLITE_ROW) {
        const auto* name_text = reinterpret_cast<const char*>(sqlite3_column_text(meta.get(), 0));
        const std::string name = name_text ? name_text : "";
        const int type = sqlite3_column_type(meta.get(), 1);
        if (name == kBindingVersionName) {
            if (type != SQLITE_INTEGER) return Damaged("binding version is not a number");
            const auto found = sqlite3_column_int64(meta.get(), 1);
            if (found != kBindingVersion) {
                return Damaged("save binding version " + std::to_string(found) + ", this game reads " +
                               std::to_string(kBindingVersion));
            }
            binding.version = kBindingVersion;
            has_version = true;
        } else if (name == kSaveNumberName) {
            if (type != SQLITE_INTEGER || sqlite3_column_int64(meta.get(), 1) < 0) return Damaged("save number is not a number");
            binding.save_number = sqlite3_column_int64(meta.get(), 1);
            has_number = true;
        } else if (name == kSetDigestName) {
            if (type != SQLITE_BLOB || static_cast<std::size_t>(sqlite3_column_bytes(meta.get(), 1)) != binding.digest.size())
                return Damaged("set digest of unexpected form");
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(meta.get(), 1));
            std::copy(bytes, bytes + binding.digest.size(), binding.digest.begin());
            has_digest = true;
        }
    }
    if (rc != SQLITE_DONE) return Failed(db, rc, "cannot read the save binding");
    if (!has_version && !has_number && !has_digest) return {Finding::kGood, ""};  // an earlier build's store
    if (!has_version || !has_number || !has_digest) return Damaged("save binding incomplete");
    return {Finding::kGood, ""};
}

using KeyFor = std::function<bool(KeyDerivation, SecretKey&)>;

// Reads and checks everything without writing to the file; `derivation` is
// how the values found were sealed.
// With `failed`, every text that fails authentication is listed there and the
// others are still read (for the save tool); without, the first one ends it.
Inspection Inspect(sqlite3* db, const KeyFor& key_for, std::map<std::string, std::string>& values,
                   KeyDerivation& derivation, SaveBinding& binding,
                   std::vector<std::pair<std::string, std::string>>* failed = nullptr) {
    bool has_meta = false;
    bool has_prefs = false;
    {
        Statement objects(db, "SELECT type, name FROM sqlite_master");
        if (objects.prepare_rc() != SQLITE_OK) {
            return Failed(db, objects.prepare_rc(), "cannot read it as a database");
        }
        bool any = false;
        int rc;
        while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
            any = true;
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(objects.get(), 0));
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(objects.get(), 1));
            const std::string t = type ? type : "";
            const std::string n = name ? name : "";
            if (t == "table" && n == "meta") {
                has_meta = true;
            } else if (t == "table" && n == "prefs") {
                has_prefs = true;
            } else if (!(t == "index" && n.rfind("sqlite_autoindex_", 0) == 0)) {
                return Damaged("unexpected " + Printable(t) + " \"" + Printable(n) + "\"");
            }
        }
        if (rc != SQLITE_DONE) return Failed(db, rc, "cannot read it as a database");
        if (!any) return {Finding::kEmpty, ""};
    }
    if (!has_meta || !has_prefs) return Damaged("not a preference store (tables missing)");

    {
        Statement version(db, "SELECT value FROM meta WHERE name = 'schema_version'");
        if (version.prepare_rc() != SQLITE_OK) {
            if (IsDamage(version.prepare_rc()) || (version.prepare_rc() & 0xff) == SQLITE_ERROR) {
                return Damaged("unexpected meta table: " + SqliteError(db, version.prepare_rc()));
            }
            return Failed(db, version.prepare_rc(), "cannot read the schema version");
        }
        const int rc = sqlite3_step(version.get());
        if (rc == SQLITE_DONE) return Damaged("no schema version");
        if (rc != SQLITE_ROW) return Failed(db, rc, "cannot read the schema version");
        if (sqlite3_column_type(version.get(), 0) != SQLITE_INTEGER) {
            return Damaged("schema version is not a number");
        }
        const auto found = sqlite3_column_int64(version.get(), 0);
        if (found != kSchemaVersion) {
            return Damaged("schema version " + std::to_string(found) + ", this game reads " +
                           std::to_string(kSchemaVersion));
        }
    }

    if (Inspection bound = ReadBinding(db, binding); bound.finding != Finding::kGood) return bound;

    derivation = KeyDerivation::kArgon2id;  // stores of earlier builds have no record
    {
        Statement kind(db, "SELECT value FROM meta WHERE name = 'key_derivation'");
        if (kind.prepare_rc() != SQLITE_OK) return Failed(db, kind.prepare_rc(), "cannot read the key derivation");
        const int rc = sqlite3_step(kind.get());
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(kind.get(), 0));
            if (sqlite3_column_type(kind.get(), 0) != SQLITE_TEXT || !text) return Damaged("key derivation is not a text");
            if (std::string(text) != kBlake2bName) return Damaged("unknown key derivation \"" + Printable(text) + "\"");
            derivation = KeyDerivation::kBlake2b;
        } else if (rc != SQLITE_DONE) {
            return Failed(db, rc, "cannot read the key derivation");
        }
    }
    SecretKey key;
    if (!key_for(derivation, key)) return {Finding::kUnusable, "cannot derive the key (out of memory)"};
    struct Wipe {
        SecretKey& k;
        ~Wipe() { sodium_memzero(k.data(), k.size()); }
    } wipe{key};

    Statement rows(db, "SELECT key, nonce, sealed FROM prefs");
    if (rows.prepare_rc() != SQLITE_OK) {
        if (IsDamage(rows.prepare_rc()) || (rows.prepare_rc() & 0xff) == SQLITE_ERROR) {
            return Damaged("unexpected prefs table: " + SqliteError(db, rows.prepare_rc()));
        }
        return Failed(db, rows.prepare_rc(), "cannot read the values");
    }
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = rows.get();
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_BLOB ||
            sqlite3_column_type(row, 2) != SQLITE_BLOB) {
            return Damaged("a row of unexpected types");
        }
        std::string name(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
        const auto* nonce = static_cast<const unsigned char*>(sqlite3_column_blob(row, 1));
        const auto nonce_size = static_cast<std::size_t>(sqlite3_column_bytes(row, 1));
        const auto* sealed = static_cast<const unsigned char*>(sqlite3_column_blob(row, 2));
        const auto sealed_size = static_cast<std::size_t>(sqlite3_column_bytes(row, 2));
        std::string text;
        const AssociatedData ad =
            binding.version == 0 ? LegacyAssociatedData(name) : BoundAssociatedData(name, binding);
        if (nonce_size != kNonceBytes || !Unseal(key, ad, nonce, sealed, sealed_size, text)) {
            const std::string why = "the value of \"" + Printable(name) +
                                    "\" failed authentication (other build, another save's text or altered file)";
            if (!failed) return Damaged(why);
            failed->emplace_back(Printable(name), "failed authentication (other build, another save's text or altered file)");
            continue;
        }
        values[std::move(name)] = std::move(text);
    }
    if (rc != SQLITE_DONE) return Failed(db, rc, "cannot read the values");
    if (failed && !failed->empty()) {
        std::string names;
        for (const auto& [name, why] : *failed) names += (names.empty() ? "\"" : ", \"") + name + "\"";
        return Damaged(std::to_string(failed->size()) + " text(s) failed authentication: " + names);
    }
    if (binding.version != 0 && sodium_memcmp(DigestOfSet(values).data(), binding.digest.data(), binding.digest.size()) != 0) {
        Inspection whole = Damaged("the texts are not the whole of save " + std::to_string(binding.save_number) +
                                   " (some were deleted or added)");
        whole.binding_failed = true;
        return whole;
    }
    return {Finding::kGood, ""};
}

// Writes the binding entries of the meta table (inside the caller's transaction).
bool WriteBinding(sqlite3* db, const SaveBinding& binding) {
    Statement put(db, "INSERT OR REPLACE INTO meta (name, value) VALUES (?1, ?2)");
    if (put.prepare_rc() != SQLITE_OK) return false;
    auto step = [&](const char* name) {
        const int rc = sqlite3_step(put.get());
        sqlite3_reset(put.get());
        sqlite3_clear_bindings(put.get());
        (void)name;
        return rc == SQLITE_DONE;
    };
    sqlite3_bind_text(put.get(), 1, kBindingVersionName, -1, SQLITE_STATIC);
    sqlite3_bind_int64(put.get(), 2, binding.version);
    if (!step(kBindingVersionName)) return false;
    sqlite3_bind_text(put.get(), 1, kSaveNumberName, -1, SQLITE_STATIC);
    sqlite3_bind_int64(put.get(), 2, binding.save_number);
    if (!step(kSaveNumberName)) return false;
    sqlite3_bind_text(put.get(), 1, kSetDigestName, -1, SQLITE_STATIC);
    sqlite3_bind_blob(put.get(), 2, binding.digest.data(), static_cast<int>(binding.digest.size()), SQLITE_STATIC);
    return step(kSetDigestName);
}

// A new store is bound from the start: save 0, no texts.
SaveBinding FirstBinding() { return {kBindingVersion, 0, DigestOfSet({})}; }

bool CreateSchema(sqlite3* db) {
    if (Exec(db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
    const std::string sql =
        "CREATE TABLE meta (name TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
        "INSERT INTO meta (name, value) VALUES ('schema_version', " +
        std::to_string(kSchemaVersion) +
        ");"
        "INSERT INTO meta (name, value) VALUES ('key_derivation', '" + std::string(kBlake2bName) +
        "');"
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, nonce BLOB NOT NULL,"
        " sealed BLOB NOT NULL);";
    if (Exec(db, sql.c_str()) != SQLITE_OK || !WriteBinding(db, FirstBinding()) || Exec(db, "COMMIT") != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return false;
    }
    return true;
}

// A commit is whole or absent after a crash in either journal mode; WAL is
// preferred, the rollback journal is the fallback where WAL cannot work.
std::atomic<bool> g_wait_for_disk{true};

bool Configure(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    std::string mode;
    {
        Statement wal(db, "PRAGMA journal_mode = WAL");
        if (wal.prepare_rc() == SQLITE_OK && sqlite3_step(wal.get()) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(wal.get(), 0));
            mode = text ? text : "";
        }
    }
    if (mode != "wal" && Exec(db, "PRAGMA journal_mode = DELETE") != SQLITE_OK) return false;
    return Exec(db, g_wait_for_disk ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF") == SQLITE_OK;
}

sqlite3* OpenConnection(const std::string& path, bool create, int& rc) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // Until the file is known to be ours, closing must not fold its journal
    // into it: a damaged store is kept aside exactly as it was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);  // a foreign file runs no functions of ours
    return db;
}

// ---- read-only opening: a save that cannot be written is still read ----

std::string UriOf(const std::string& path) {
    std::string out = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            out += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

// `immutable` reads the file as it lies, without the shared-memory file a
// WAL store needs (which a full disk or a read-only folder cannot give).
sqlite3* OpenReadOnly(const std::string& path, bool immutable, int& rc) {
    sqlite3* db = nullptr;
    const std::string uri = UriOf(path) + (immutable ? "?immutable=1" : "?mode=ro");
    rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return db;
}

std::string FolderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Nothing but space (or a passing failure) stands in the way of writing:
// not a read-only disk, folder or file.
bool PlaceTakesWrites(const std::string& path) {
    struct statvfs disk{};
    if (statvfs(FolderOf(path).c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY)) return false;
    return access(FolderOf(path).c_str(), W_OK) == 0 && access(path.c_str(), W_OK) == 0;
}

// Why the place of the store takes no writes, as a player would put it.
std::string WhyNotWritable(const std::string& path, const std::string& fallback) {
    std::string folder = fs::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    struct statvfs disk{};
    if (statvfs(folder.c_str(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY) return "the folder " + folder + " is on a read-only disk";
        if (disk.f_bavail == 0) return "the disk holding " + folder + " is full";
    }
    if (access(folder.c_str(), W_OK) != 0) return "the folder " + folder + " is read-only";
    if (access(path.c_str(), W_OK) != 0) return "the file " + path + " is read-only";
    return "it cannot be written (" + fallback + ")";
}

}  // namespace

struct PrefStore::Impl {
    sqlite3* db = nullptr;
    std::string path;
    SecretKey key{};
    LogSink log;
    std::map<std::string, std::string> saved;
    std::map<std::string, std::string> pending;
    SaveBinding binding;       // of the save on disk
    bool read_only = false;    // opened read-only: Save never writes
    std::string not_saving;    // why saves cannot reach the disk, "" when they can
    // The file was sealed by an earlier derivation: the next save seals
    // every value again with the current one.
    bool reseal = false;
    // Commits wait for the disk (the setting when the store was opened). A
    // scratch store folds its log into the file only now and then (SQLite's
    // own threshold) and at closing, not after every save.
    bool wait_for_disk = g_wait_for_disk;
    // Opened read-only for want of space (not a read-only disk): a later
    // save may open it for writing once space is back.
    bool may_become_writable = false;
    std::string last_failure_logged;  // a retried save logs a failure once
    sqlite3_int64 max_pages_for_test = 0;

    ~Impl() {
        if (db) {
            Checkpoint();
            sqlite3_close(db);
        }
        sodium_memzero(key.data(), key.size());
    }

    // Folds the write-ahead log into the file and cuts it to nothing, so a
    // log left over never holds the disk's last free space.
    void Checkpoint() const {
        if (db && !read_only) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }


    void Log(const std::string& line) const {
        if (log) {
            log(line);
        } else {
            motos::Log(line);
        }
    }
};

PrefStore::PrefStore() : impl_(std::make_unique<Impl>()) {}
PrefStore::~PrefStore() = default;
PrefStore::PrefStore(PrefStore&&) noexcept = default;
PrefStore& PrefStore::operator=(PrefStore&&) noexcept = default;

bool PrefStore::ReadOnly() const { return impl_ && impl_->read_only; }

std::string PrefStore::NotSavingReason() const { return impl_ ? impl_->not_saving : std::string(); }

void PrefStore::Close() {
    auto log = impl_ ? std::move(impl_->log) : LogSink{};
    impl_ = std::make_unique<Impl>();
    impl_->log = std::move(log);
}

PrefStoreOpenResult PrefStore::Open(const std::string& path, const std::string& password,
                                    const std::string& salt, LogSink log) {
    Close();
    Impl& s = *impl_;
    s.log = std::move(log);
    s.path = path;
    s.wait_for_disk = g_wait_for_disk;

    PrefStoreOpenResult result;
    const std::string where = "preference store " + path;
    auto unavailable = [&](const std::string& why) {
        if (s.db) {
            sqlite3_close(s.db);
            s.db = nullptr;
        }
        result.status = PrefStoreStatus::kUnavailable;
        result.message = where + ": " + why;
        if (!result.moved_aside.empty()) result.message += "; the damaged store was kept as " + result.moved_aside;
        result.message += "; nothing will be saved this session";
        s.not_saving = "the save file " + path + " cannot be used (" + why + ")";
        s.Log(result.message);
        return result;
    };
    // The key of each derivation a store may have been sealed with.
    const KeyFor key_for = [&](KeyDerivation kind, SecretKey& out) {
        return DeriveKey(kind, password, salt, out);
    };
    // The read-write way failed for a reason outside the file (`write_problem`):
    // read the save as it lies, and never write this session.
    auto read_only = [&](const std::string& write_problem) {
        std::string last_why = write_problem;
        int rc_ro = SQLITE_OK;
        for (bool immutable : {false, true}) {
            std::error_code size_ec;
            // An immutable read ignores the journal: only right when there is none.
            if (immutable && fs::exists(path + "-wal", size_ec) && fs::file_size(path + "-wal", size_ec) > 0) break;
            sqlite3* db = OpenReadOnly(path, immutable, rc_ro);
            if (!db) {
                last_why = sqlite3_errstr(rc_ro);
                continue;
            }
            std::map<std::string, std::string> values;
            SaveBinding binding;
            KeyDerivation derivation = kCurrentDerivation;
            const Inspection found = Inspect(db, key_for, values, derivation, binding);
            if (found.finding == Finding::kGood) {
                s.db = db;
                s.read_only = true;
                s.saved = std::move(values);
                s.binding = binding;
                s.not_saving = WhyNotWritable(path, write_problem);
                s.may_become_writable = PlaceTakesWrites(path);
                result.status = PrefStoreStatus::kReadOnly;
                result.message = where + ": the save was read, but " + s.not_saving +
                                 "; progress cannot be saved this session";
                s.Log(result.message);
                return result;
            }
            sqlite3_close(db);
            if (found.finding == Finding::kDamaged) {
                return unavailable("is damaged (" + found.why + ") and cannot be moved aside (" + write_problem +
                                   "); left untouched");
            }
            if (found.finding == Finding::kEmpty) return unavailable(write_problem + "; it holds no save yet");
            last_why = found.why;
        }
        return unavailable("cannot be read (" + write_problem + "; read-only: " + last_why + "); left untouched");
    };
    // Never mention the password or the salt: they are the build's secret.
    if (!SodiumReady()) return unavailable("libsodium failed to start");
    if (!DeriveKey(kCurrentDerivation, password, salt, s.key)) {
        return unavailable("cannot derive the key (out of memory)");
    }

    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);

    const auto status = fs::status(path, ec);
    const bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status)) {
        return unavailable("exists but is not a file; left untouched");
    }

    int rc = SQLITE_OK;
    std::string damaged_why;
    if (exists) {
        s.db = OpenConnection(path, false, rc);
        if (!s.db) return read_only("cannot open for writing (" + std::string(sqlite3_errstr(rc)) + ")");
        std::map<std::string, std::string> values;
        KeyDerivation derivation = kCurrentDerivation;
        const Inspection found = Inspect(s.db, key_for, values, derivation, s.binding);
        switch (found.finding) {
            case Finding::kGood:
                if (!Configure(s.db)) {
                    const std::string why = "cannot set the journal (" + SqliteError(s.db, SQLITE_ERROR) + ")";
                    sqlite3_close(s.db);
                    s.db = nullptr;
                    return read_only(why);
                }
                s.saved = std::move(values);
                s.reseal = derivation != kCurrentDerivation;
                result.status = PrefStoreStatus::kOpened;
                return result;
            case Finding::kEmpty:
                if (!Configure(s.db) || !CreateSchema(s.db)) {
                    return unavailable("cannot create the tables (" + SqliteError(s.db, SQLITE_ERROR) + ")");
                }
                s.binding = FirstBinding();
                result.status = PrefStoreStatus::kCreated;
                return result;
            case Finding::kUnusable:
                sqlite3_close(s.db);
                s.db = nullptr;
                return read_only(found.why);
            case Finding::kDamaged:
                damaged_why = found.why;
                break;
        }
        sqlite3_close(s.db);
        s.db = nullptr;
        std::string target;
        std::string error;
        if (!MoveDamagedAside(path, target, error)) {
            return unavailable("is damaged (" + damaged_why + ") but cannot be moved aside: " + error +
                               "; left untouched");
        }
        result.moved_aside = target;
    }

    s.db = OpenConnection(path, true, rc);
    if (!s.db) return unavailable("cannot create a new one (" + std::string(sqlite3_errstr(rc)) + ")");
    if (!Configure(s.db) || !CreateSchema(s.db)) {
        return unavailable("cannot create the tables (" + SqliteError(s.db, SQLITE_ERROR) + ")");
    }
    s.binding = FirstBinding();
    if (result.moved_aside.empty()) {
        result.status = PrefStoreStatus::kCreated;
    } else {
        result.status = PrefStoreStatus::kRecovered;
        result.message = where + " is damaged: " + damaged_why + "; kept it as " + result.moved_aside +
                         " and started with an empty store";
        s.Log(result.message);
    }
    return result;
}

// A moved-from store has no Impl until it is opened again; it behaves as empty.
bool PrefStore::HasKey(const std::string& key) const {
    if (!impl_) return false;
    return impl_->pending.count(key) != 0 || impl_->saved.count(key) != 0;
}

std::string PrefStore::GetString(const std::string& key) const {
    if (!impl_) return "";
    if (auto it = impl_->pending.find(key); it != impl_->pending.end()) return it->second;
    if (auto it = impl_->saved.find(key); it != impl_->saved.end()) return it->second;
    return "";
}

void PrefStore::SetString(const std::string& key, const std::string& text) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->pending[key] = text;
}

// The read-only session's file, opened for writing; false while that fails.
// Only the save that was read may be written over: anything else is left.
static bool BecomeWritable(PrefStore::Impl& s);

void PrefStore::SetWaitForDisk(bool wait) { g_wait_for_disk = wait; }

bool PrefStore::Save() {
    if (!impl_) impl_ = std::make_unique<Impl>();
    Impl& s = *impl_;
    if (s.pending.empty() && !s.reseal) return true;
    if (!s.db) {
        s.Log("preference store " + (s.path.empty() ? std::string("(not open)") : s.path) +
              " is unavailable; not saved: " + std::to_string(s.pending.size()) + " text(s)");
        return false;
    }
    auto log_once = [&](const std::string& line) {
        if (line == s.last_failure_logged) return;
        s.last_failure_logged = line;
        s.Log(line);
    };
    // Read for want of space: once there is room, write to the very file that
    // was read (this process holds the player folder, so nobody else wrote it).
    if (s.read_only && s.may_become_writable) BecomeWritable(s);
    // A read-only disk or folder stays so to the end of the session.
    if (s.read_only) {
        log_once("preference store " + s.path + ": " + s.not_saving + "; not saved: " +
                 std::to_string(s.pending.size()) + " text(s)");
        return false;
    }
    auto fail = [&](const char* step, int rc) {
        const std::string why = SqliteError(s.db, rc);
        Exec(s.db, "ROLLBACK");
        s.Checkpoint();  // the rolled-back pages leave the log too
        s.not_saving = (rc & 0xff) == SQLITE_FULL ? "the disk holding " + FolderOf(s.path) + " is full"
                                                   : WhyNotWritable(s.path, why);
        log_once("preference store " + s.path + ": save failed at " + step + " (" + why +
                 "); the previous save is kept");
        return false;
    };
    // Every text of the save is sealed again under its new number and digest.
    std::map<std::string, std::string> all = s.saved;
    for (const auto& [key, text] : s.pending) all[key] = text;
    const SaveBinding next{kBindingVersion, s.binding.save_number + 1, DigestOfSet(all)};

    int rc = Exec(s.db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return fail("begin", rc);
    {
        Statement put(s.db, "INSERT OR REPLACE INTO prefs (key, nonce, sealed) VALUES (?1, ?2, ?3)");
        if (put.prepare_rc() != SQLITE_OK) return fail("prepare", put.prepare_rc());
        std::vector<unsigned char> nonce;
        std::vector<unsigned char> sealed;
        for (const auto& [key, text] : all) {
            Seal(s.key, BoundAssociatedData(key, next), text, nonce, sealed);
            sqlite3_bind_text(put.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(put.get(), 2, nonce.data(), static_cast<int>(nonce.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(put.get(), 3, sealed.data(), static_cast<int>(sealed.size()),
                              SQLITE_TRANSIENT);
            rc = sqlite3_step(put.get());
            if (rc != SQLITE_DONE) return fail("write", rc);
            sqlite3_reset(put.get());
        }
        if (s.reseal) {
            // Every text was sealed above with the current key: record that, in the
            // same transaction, so the file holds the old sealing or the new one, whole.
            Statement mark(s.db, "INSERT OR REPLACE INTO meta (name, value) VALUES ('key_derivation', ?1)");
            if (mark.prepare_rc() != SQLITE_OK) return fail("prepare", mark.prepare_rc());
            sqlite3_bind_text(mark.get(), 1, kBlake2bName, -1, SQLITE_STATIC);
            rc = sqlite3_step(mark.get());
            if (rc != SQLITE_DONE) return fail("record the key derivation", rc);
        }
    }
    if (!WriteBinding(s.db, next)) return fail("binding", sqlite3_errcode(s.db));
    rc = Exec(s.db, "COMMIT");
    if (rc != SQLITE_OK) return fail("commit", rc);
    s.saved = std::move(all);
    s.pending.clear();
    s.binding = next;
    s.reseal = false;
    if (s.wait_for_disk) s.Checkpoint();
    if (!s.not_saving.empty() || !s.last_failure_logged.empty()) {
        s.Log("preference store " + s.path + ": saved again (save " + std::to_string(next.save_number) + ")");
        s.not_saving.clear();
        s.last_failure_logged.clear();
    }
    if (after_save_) after_save_();
    return true;
}

bool PrefStore::HasUnsaved() const { return impl_ && (!impl_->pending.empty() || impl_->reseal); }

bool PrefStore::CanRetry() const {
    return impl_ && impl_->db && (!impl_->read_only || impl_->may_become_writable);
}

void PrefStore::LimitPagesForTest(long long pages) {
    if (!impl_ || !impl_->db) return;
    impl_->max_pages_for_test = pages;
    const std::string sql = "PRAGMA max_page_count = " + std::to_string(pages);
    Exec(impl_->db, sql.c_str());
}

bool BecomeWritable(PrefStore::Impl& s) {
    int rc = SQLITE_OK;
    sqlite3* db = OpenConnection(s.path, false, rc);
    if (!db) return false;
    std::map<std::string, std::string> values;
    SaveBinding binding;
    KeyDerivation derivation = kCurrentDerivation;
    const KeyFor key_for = [&](KeyDerivation kind, SecretKey& out) {
        if (kind != kCurrentDerivation) return false;
        out = s.key;
        return true;
    };
    const Inspection found = Inspect(db, key_for, values, derivation, binding);
    const bool same = found.finding == Finding::kGood && values == s.saved &&
                      binding.save_number == s.binding.save_number && binding.version == s.binding.version &&
                      sodium_memcmp(binding.digest.data(), s.binding.digest.data(), binding.digest.size()) == 0;
    if (!same || !Configure(db)) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_close(s.db);
    s.db = db;
    s.read_only = false;
    s.may_become_writable = false;
    s.Log("preference store " + s.path + ": there is room again; saving to it");
    return true;
}

PrefStoreExamination PrefStore::Examine(const std::string& path, const std::string& password,
                                        const std::string& salt) {
    using Verdict = PrefStoreExamination::Verdict;
    PrefStoreExamination out;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) {
        out.verdict = Verdict::kNoFile;
        out.why = "there is no saved game (no file)";
        return out;
    }
    if (!fs::is_regular_file(status)) {
        out.verdict = Verdict::kUnreadable;
        out.why = "it is not a file";
        return out;
    }
    if (fs::file_size(path, ec) == 0 && !ec) {
        out.verdict = Verdict::kEmptyFile;
        out.why = "it is an empty file (0 bytes), not a saved game";
        return out;
    }
    if (!SodiumReady()) {
        out.verdict = Verdict::kUnreadable;
        out.why = "libsodium failed to start";
        return out;
    }
    int rc = SQLITE_OK;
    sqlite3* db = OpenConnection(path, false, rc);
    if (!db) {
        out.verdict = IsDamage(rc) ? Verdict::kDamaged : Verdict::kUnreadable;
        out.why = std::string("cannot be opened (") + sqlite3_errstr(rc) + ")";
        return out;
    }
    const KeyFor key_for = [&](KeyDerivation kind, SecretKey& key) { return DeriveKey(kind, password, salt, key); };
    KeyDerivation derivation = kCurrentDerivation;
    SaveBinding binding;
    const Inspection found = Inspect(db, key_for, out.texts, derivation, binding, &out.failed_texts);
    sqlite3_close(db);
    out.save_number = binding.save_number;
    out.why = found.why;
    switch (found.finding) {
        case Finding::kGood:
            out.verdict = Verdict::kGood;
            out.binding_ok = true;
            out.binding = binding.version == 0
                              ? "none: a store of an earlier build, its texts sealed one by one (bound at its next save)"
                              : "ok (save " + std::to_string(binding.save_number) + ", every text of it present)";
            return out;
        case Finding::kEmpty:
            out.verdict = Verdict::kNoSave;
            out.why = "it holds no saved game (a store without tables)";
            return out;
        case Finding::kUnusable:
            out.verdict = Verdict::kUnreadable;
            return out;
        case Finding::kDamaged:
            out.verdict = Verdict::kDamaged;
            if (found.binding_failed) {
                out.binding = "FAILED: " + found.why;
            } else if (!out.failed_texts.empty()) {
                out.binding = "not checked (" + std::to_string(out.failed_texts.size()) + " text(s) failed)";
            } else {
                out.binding = "not checked (" + found.why + ")";
            }
            return out;
    }
    return out;
}



namespace {

// The export's own key, from the store's: a file sealed for export never opens
// as a store value, nor the other way round.
bool ExportKey(const std::string& password, const std::string& salt, SecretKey& out) {
    SecretKey store_key;
    if (!SodiumReady() || !DeriveKey(kCurrentDerivation, password, salt, store_key)) return false;
    static constexpr char kContext[] = "motos save file";
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(kContext), sizeof kContext - 1,
                       store_key.data(), store_key.size());
    sodium_memzero(store_key.data(), store_key.size());
    return true;
}

constexpr int kSaveFileVersion = 1;
constexpr std::size_t kMaxSaveFileBytes = 4 << 20;

}  // namespace

std::string SealSaveFile(const std::string& dump_text, const std::string& password, const std::string& salt) {
    SecretKey key;
    if (!ExportKey(password, salt, key)) return {};
    const std::string head = std::string(kSaveFileMagic) + std::to_string(kSaveFileVersion) + " " +
                             std::to_string(dump_text.size() + kTagBytes) + "\n";
    std::vector<unsigned char> nonce, sealed;
    Seal(key, AssociatedData(head.begin(), head.end()), dump_text, nonce, sealed);
    sodium_memzero(key.data(), key.size());
    std::string out = head;
    out.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    out.append(reinterpret_cast<const char*>(sealed.data()), sealed.size());
    return out;
}

bool OpenSaveFile(const std::string& bytes, const std::string& password, const std::string& salt,
                  std::string* dump_text, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (!LooksLikeSaveFile(bytes)) return refuse("not a motos save file");
    const std::size_t eol = bytes.find('\n');
    if (eol == std::string::npos || eol > 64) return refuse("not a motos save file");
    const std::string head = bytes.substr(0, eol + 1);
    unsigned version = 0;
    unsigned long long sealed_size = 0;
    char tail = 0;
    if (std::sscanf(head.c_str() + sizeof kSaveFileMagic - 1, "%u %llu%c", &version, &sealed_size, &tail) != 3 ||
        tail != '\n')
        return refuse("not a motos save file");
    if (version != kSaveFileVersion) return refuse("a save file of a newer version of the game");
    if (sealed_size < kTagBytes || sealed_size > kMaxSaveFileBytes) return refuse("damaged (its length is wrong)");
    const std::size_t want = head.size() + kNonceBytes + sealed_size;
    if (bytes.size() < want) return refuse("cut short (the file is incomplete)");
    if (bytes.size() > want) return refuse("damaged (it has bytes after its end)");
    SecretKey key;
    if (!ExportKey(password, salt, key)) return refuse("the game cannot check it (no key)");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + head.size();
    std::string text;
    const bool ok = Unseal(key, AssociatedData(head.begin(), head.end()), p, p + kNonceBytes, sealed_size, text);
    sodium_memzero(key.data(), key.size());
    if (!ok) return refuse("damaged, or sealed by another build of the game");
    if (dump_text) *dump_text = std::move(text);
    return true;
}

void PrefStore::SetAfterSave(std::function<void()> fn) { after_save_ = std::move(fn); }

void PrefStore::StopWriting(const std::string& reason) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->read_only = true;
    impl_->not_saving = reason;
    impl_->Log("preference store " + impl_->path + ": " + reason + "; nothing more is written this session");
}

}  // namespace motos
