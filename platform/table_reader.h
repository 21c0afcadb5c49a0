// The one reader of the designed tables in data/ (roulette, wheels, offline
// bonus, equipment, levels): a table is a JSON object read as a declaration of
// its fields and their ranges, and every problem has one form, the file, the
// entry and the reason.
//
//   RouletteTable t;                       // the defaults
//   TableReader r(path);
//   r.Whole("spin_screws", t.spin_screws, 1, 1000000)
//    .NumberAbove("turbo_seconds", t.turbo_seconds, 0, 3600);
//   return r.Result(t, RouletteTable{}, problems);   // the defaults on any problem
//
// A field the file leaves out keeps its value, unless the reader is strict
// (list items, read through Item()). The first problem ends the reading: later
// calls change nothing, so a table is used whole or not at all.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace motos {

using Json = nlohmann::json;

struct TableError {
  std::string file;    // as given to the reader
  std::string entry;   // "\"spin_screws\"", "item 4 (Speed4): \"price\"", or "" for the whole file
  std::string reason;  // "must be a whole number from 1 to 1000000"
  // "FILE: ENTRY: REASON", or "FILE: REASON" for the whole file.
  std::string Text() const;
};

class TableReader {
 public:
  // Reads and parses the file; a file that cannot be read, is not JSON or not
  // an object is a problem of the whole file.
  explicit TableReader(std::string file);
  // The same over text already in memory (fuzzing, tests); `file` names it.
  static TableReader FromText(std::string file, std::string_view text);

  bool ok() const { return error_.reason.empty(); }
  const TableError& error() const { return error_; }
  const Json& doc() const { return doc_; }
  bool Has(const char* key) const { return ok() && doc_.contains(key); }

  // A whole number from min to max (held to what an int holds).
  TableReader& Whole(const char* key, int& into, long long min, long long max);
  // A number from min to max, or above min (min itself refused) and at most max.
  TableReader& Number(const char* key, double& into, double min, double max);
  TableReader& NumberAbove(const char* key, double& into, double min, double max);
  TableReader& NumberAbove(const char* key, float& into, double min, double max);
  // A text that `valid` accepts (any text when null); `what` says what it must be.
  TableReader& Text(const char* key, std::string& into, const std::function<bool(const std::string&)>& valid = {},
                    const char* what = "a text");
  // A list of whole numbers, each from min to max.
  TableReader& WholeList(const char* key, std::vector<int>& into, long long min, long long max);
  // A list: its items (or nothing when missing); each item is read through Item().
  const Json* List(const char* key);
  // A nested object read like the table (missing: nothing is read); its
  // problem comes back with Take().
  TableReader Object(const char* key);
  TableReader& Take(const TableReader& part);

  // A rule across fields: `holds` false is a problem of `entry`.
  TableReader& Check(bool holds, const std::string& entry, const std::string& reason);
  void Fail(const std::string& entry, const std::string& reason);

  // A strict reader of one item of a list, named like "item 4" for its problems.
  TableReader Item(const Json& item, const std::string& name) const;
  // Renames the item once its name is read: "item 4 (Speed4)".
  void SetItemName(const std::string& name) { prefix_ = name; }

  // `value` when the table was read whole; else the problem goes to
  // `problems` and `defaults` come back (the caller says so in the log).
  template <class T>
  T Result(T value, T defaults, std::vector<std::string>* problems) const {
    if (ok()) return value;
    if (problems) problems->push_back(error_.Text());
    return defaults;
  }

 private:
  TableReader(std::string file, Json doc, std::string prefix, bool strict);
  // The field's JSON when it should be read; null when absent (and allowed) or after a problem.
  const Json* Field(const char* key, const std::string& must);
  std::string Entry(const char* key) const;

  std::string file_;
  Json doc_;
  std::string prefix_;   // "" for the table itself
  bool strict_ = false;
  TableError error_;
};

}  // namespace motos
