// Encrypted preference store: a few named texts kept in one database file,
// each value sealed with a key derived from the build's password and salt.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace motos {

enum class PrefStoreStatus {
    kOpened,       // an existing store was read and every value authenticated
    kCreated,      // there was no store yet (or an empty file): first start
    kRecovered,    // the file was damaged or foreign: kept aside, fresh store opened
    kUnavailable,  // no file could be used; texts live in memory only and Save fails
    kReadOnly,     // the save was read, but the place takes no writes (read-only
                   // folder, full disk): Save never writes this session
};

struct PrefStoreOpenResult {
    PrefStoreStatus status = PrefStoreStatus::kUnavailable;
    // What happened, for the log. Never holds the password or the salt.
    std::string message;
    // Where a damaged store was moved (kRecovered only).
    std::string moved_aside;

    // Nothing saved could be read: the game should start as a first start.
    bool StartedFresh() const {
        return status != PrefStoreStatus::kOpened && status != PrefStoreStatus::kReadOnly;
    }
    // Saves can reach the disk.
    bool Persistent() const {
        return status != PrefStoreStatus::kUnavailable && status != PrefStoreStatus::kReadOnly;
    }
};

// A saved game as one file that can leave the device and come back (a
// phone's browser to a desktop and back): the texts in the dump form
// (KEY<TAB>TEXT lines), sealed with the store's key under a context of its own
// and authenticated whole. The file is
//   "motos-save 1 <sealed bytes>\n" <24-byte nonce> <sealed text>
// with the first line as associated data, so its length cannot be changed.
inline constexpr const char kSaveFileMagic[] = "motos-save ";
std::string SealSaveFile(const std::string& dump_text, const std::string& password, const std::string& salt);
// The dump text of a sealed save file; false with the reason in `why` for a
// file that is not one ("not a motos save file"), cut short, damaged or
// sealed by another build.
bool OpenSaveFile(const std::string& file_bytes, const std::string& password, const std::string& salt,
                  std::string* dump_text, std::string* why);
inline bool LooksLikeSaveFile(const std::string& bytes) { return bytes.rfind(kSaveFileMagic, 0) == 0; }
// What a look at a store file found, for the save tool. Nothing is changed.
struct PrefStoreExamination {
    enum class Verdict {
        kGood,        // every text authenticated and they make one whole save
        kNoFile,      // no file at the path
        kEmptyFile,   // a 0-byte file: not a save
        kNoSave,      // a database without our tables
        kDamaged,     // not ours, or not intact (see failed_texts, binding)
        kUnreadable,  // could not be read for reasons outside the file
    };
    Verdict verdict = Verdict::kUnreadable;
    std::string why;                                              // for every verdict but kGood
    std::map<std::string, std::string> texts;                     // the texts that authenticated
    std::vector<std::pair<std::string, std::string>> failed_texts;  // key name, what failed
    bool binding_ok = false;
    std::string binding;  // what the check of the texts as one save found
    std::int64_t save_number = 0;
};

// Not thread-safe: use one store from one thread (the game's main thread).
class PrefStore {
public:
    using LogSink = std::function<void(const std::string&)>;

    PrefStore();
    ~PrefStore();  // closes; texts set since the last Save are dropped
    PrefStore(PrefStore&&) noexcept;
    PrefStore& operator=(PrefStore&&) noexcept;
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Opens (or creates) the store at `path`. Every stored value is checked
    // here, and the texts must make one whole save (store_binding.h). A store
    // whose place takes no writes is read read-only (kReadOnly). A file that is not a store of ours, or holds any value that fails
    // authentication, is never written: it is renamed to
    // "<path>.damaged-YYYYMMDD-HHMMSS" (with its journal files), one line goes
    // to `log`, and an empty store takes its place. Without a sink, lines go
    // to the game's log (platform/log.h). Reopening drops unsaved texts.
    PrefStoreOpenResult Open(const std::string& path, const std::string& password,
                             const std::string& salt, LogSink log = {});

    // Reads and checks the store at `path` without moving it aside. SQLite may
    // touch the files beside it (its journal): give it a copy to leave the
    // player's files exactly as they are.
    static PrefStoreExamination Examine(const std::string& path, const std::string& password,
                                        const std::string& salt);

    bool HasKey(const std::string& key) const;
    // "" when the key is missing. A text set but not yet saved is returned.
    std::string GetString(const std::string& key) const;
    // Kept pending until Save.
    void SetString(const std::string& key, const std::string& text);
    // Writes every pending text in one transaction: after a crash the file
    // holds either the previous save or this one, whole. False (with a log
    // line) when nothing could be written; the texts then stay pending.
    bool Save();

    void Close();

    // Whether a commit waits for the disk (the default). A scratch folder,
    // the balancing simulator's, does without: a commit is still whole or
    // absent after a crash, only the last ones may be lost on a power cut.
    // Taken by stores opened afterwards.
    static void SetWaitForDisk(bool wait);

    // Called after each save that reached the file, for a place where the file
    // alone is not yet durable (a browser's storage copies it afterwards).
    void SetAfterSave(std::function<void()> fn);
    // The place behind the file takes no writes after all (a browser refused
    // or filled its storage): from now on Save writes nothing, so the save
    // there is never replaced by this session's; `reason` is shown as for a
    // read-only folder.
    void StopWriting(const std::string& reason);
    // Texts set since the last save that reached the disk.
    bool HasUnsaved() const;
    // A failed save may succeed later (space may come back); false for a
    // read-only disk or folder, or a store that could not be opened.
    bool CanRetry() const;
    // Tests: caps the file at `pages` pages, so a save fails as on a full disk.
    void LimitPagesForTest(long long pages);

    // Opened read-only: nothing will be written this session.
    bool ReadOnly() const;
    // Why progress cannot reach the disk (the folder, the disk, the file), for
    // the log and the player; "" while saves work.
    std::string NotSavingReason() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::function<void()> after_save_;
};

}  // namespace motos
