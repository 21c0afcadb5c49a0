// Where an exported saved game goes and an imported one comes from. A
// browser downloads the one and picks the other with its file dialog; the
// desktop keeps both in the player's folder (motos save export / import do
// the same from the command line).
#pragma once
#include <functional>
#include <string>

namespace motos {

class SaveTransfer {
 public:
  virtual ~SaveTransfer() = default;
  // Hands the file to the player; false with why when it cannot. `where`
  // names where it went, for the message ("" in a browser: its download bar says).
  virtual bool Offer(const std::string& file_name, const std::string& bytes, std::string* where,
                     std::string* why) = 0;
  // Asks the player for a file; `picked` gets its bytes, later or at once,
  // or never when the player chose none (`none` is then called where that is known).
  virtual void Pick(std::function<void(const std::string& bytes)> picked, std::function<void()> none) = 0;
};

// The desktop's: DATA_DIR/exports/NAME, and the newest *.motos-save in DATA_DIR/import/.
class FolderSaveTransfer : public SaveTransfer {
 public:
  bool Offer(const std::string& file_name, const std::string& bytes, std::string* where, std::string* why) override;
  void Pick(std::function<void(const std::string& bytes)> picked, std::function<void()> none) override;
};

SaveTransfer& TheSaveTransfer();
// A host with another way (a browser page) puts its own in place; it must outlive its use.
void SetSaveTransfer(SaveTransfer* transfer);

}  // namespace motos
