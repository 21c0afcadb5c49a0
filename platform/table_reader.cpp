/*
 * Reads JSON fields into the caller's variables under type and range checks, keeping the first
 * problem met. The typed reads go through Field, which gives null after a problem or for an absent
 * key, so one test covers both and the target keeps its value. A value is stored only once it has
 * passed its checks. Object and Item make separate readers over a copy of their part of the
 * document, and a problem found there stays there until the parent takes it.
 */
#include "platform/table_reader.h"

#include "platform/data_error.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <fstream>
#include <sstream>

namespace motos {

namespace {
// The classic locale keeps a point as the decimal mark. Default stream precision is six digits, so
// 1000000 prints as 1e+06.
std::string Num(double v) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}
}  // namespace

std::string TableError::Text() const {
  if (reason.empty()) return "";
  return file + ": " + (entry.empty() ? reason : entry + ": " + reason);
}

TableReader::TableReader(std::string file, Json doc, std::string prefix, bool strict)
    : file_(std::move(file)), doc_(std::move(doc)), prefix_(std::move(prefix)), strict_(strict) {}

TableReader TableReader::FromText(std::string file, std::string_view text) {
  TableReader r(std::move(file), Json(), "", false);
  // One reading of JSON for every data file: empty, truncated and malformed
  // each get their own reason.
  DataError read;
  // The name was moved into r above, so it is read from r.file_.
  auto doc = ParseJsonData(std::string(text), r.file_, &read);
  if (!doc) {
    r.Fail("", read.reason);
    return r;
  }
  r.doc_ = std::move(*doc);
  if (!r.doc_.is_object()) r.Fail("", "not an object");
  return r;
}

TableReader::TableReader(std::string file) {
  DataError read;
  auto doc = ReadJsonData(file, &read);
  // Moved only after ReadJsonData has used the name, yet before any Fail, which copies file_ into
  // the error.
  file_ = std::move(file);
  if (!doc) {
    Fail("", read.reason);
    return;
  }
  doc_ = std::move(*doc);
  if (!doc_.is_object()) Fail("", "not an object");
}

void TableReader::Fail(const std::string& entry, const std::string& reason) {
  if (!ok()) return;
  error_.file = file_;
  // Prefix "item 4" with entry "price" gives "item 4: price"; when one is empty the other stands
  // alone.
  error_.entry = prefix_.empty() || entry.empty() ? (prefix_.empty() ? entry : prefix_) : prefix_ + ": " + entry;
  // An empty reason would leave ok() true and lose the problem, hence the filler.
  error_.reason = reason.empty() ? "is wrong" : reason;
}

std::string TableReader::Entry(const char* key) const { return "\"" + std::string(key) + "\""; }

const Json* TableReader::Field(const char* key, const std::string& must) {
  if (!ok()) return nullptr;
  if (!doc_.is_object() || !doc_.contains(key)) {
    if (strict_) Fail(Entry(key), "must be " + must);
    return nullptr;
  }
  // Points into doc_, so the result must not outlive this reader.
  return &doc_[key];
}

TableReader& TableReader::Whole(const char* key, int& into, long long min, long long max) {
  // The value lands in an int.
  min = std::max<long long>(min, std::numeric_limits<int>::min());
  max = std::min<long long>(max, std::numeric_limits<int>::max());
  std::string must = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  if (const Json* j = Field(key, must)) {
    // 5.0 is refused as well, since the parser holds it as a floating-point number.
    if (!j->is_number_integer()) {
      Fail(Entry(key), "must be " + must);
    } else {
      // Unsigned JSON numbers beyond long long would read as a wrapped value.
      bool huge = j->is_number_unsigned() &&
                  (max < 0 || j->get<unsigned long long>() > static_cast<unsigned long long>(max));
      // The 0 is a filler: huge alone refuses the value, even where 0 is in range.
      long long v = huge ? 0 : j->get<long long>();
      if (huge || v < min || v > max)
        Fail(Entry(key), "must be " + must);
      else
        into = static_cast<int>(v);
    }
  }
  return *this;
}

TableReader& TableReader::Number(const char* key, double& into, double min, double max) {
  std::string must = "a number from " + Num(min) + " to " + Num(max);
  if (const Json* j = Field(key, must)) {
    // Anything but a number becomes NAN, which fails both comparisons below; the negated test
    // therefore refuses it along with values out of range.
    double v = j->is_number() ? j->get<double>() : NAN;
    if (!(v >= min && v <= max))
      Fail(Entry(key), "must be " + must);
    else
      into = v;
  }
  return *this;
}

TableReader& TableReader::NumberAbove(const char* key, double& into, double min, double max) {
  std::string must = "a number above " + Num(min) + (std::isfinite(max) ? " and at most " + Num(max) : "");
  if (const Json* j = Field(key, must)) {
    double v = j->is_number() ? j->get<double>() : NAN;
    if (!(v > min && v <= max))
      Fail(Entry(key), "must be " + must);
    else
      into = v;
  }
  return *this;
}

TableReader& TableReader::NumberAbove(const char* key, float& into, double min, double max) {
  // Starts from the current value, so an absent field writes the same number back. With a bound of
  // 0, 1e-50 passes as a double but becomes 0 as a float.
  double v = into;
  NumberAbove(key, v, min, max);
  // A tiny number above the bound as a double can round to the bound as a float.
  if (ok() && !(static_cast<float>(v) > min)) Fail(Entry(key), "must be a number above " + Num(min));
  if (ok()) into = static_cast<float>(v);
  return *this;
}

TableReader& TableReader::Text(const char* key, std::string& into,
                               const std::function<bool(const std::string&)>& valid, const char* what) {
  if (const Json* j = Field(key, what)) {
    // The type is tested first because get<std::string>() throws on other types.
    if (!j->is_string() || (valid && !valid(j->get<std::string>())))
      Fail(Entry(key), std::string("must be ") + what);
    else
      into = j->get<std::string>();
  }
  return *this;
}

const Json* TableReader::List(const char* key) {
  const Json* j = Field(key, "a list");
  if (j && !j->is_array()) {
    Fail(Entry(key), "must be a list");
    return nullptr;
  }
  return j;
}

TableReader& TableReader::WholeList(const char* key, std::vector<int>& into, long long min, long long max) {
  min = std::max<long long>(min, std::numeric_limits<int>::min());
  max = std::min<long long>(max, std::numeric_limits<int>::max());
  std::string must = "a list of whole numbers from " + std::to_string(min) + " to " + std::to_string(max);
  const Json* j = Field(key, must);
  if (!j) return *this;
  auto fits = [&](const Json& n) {
    if (!n.is_number_integer()) return false;
    // Unsigned JSON numbers beyond long long would read as a wrapped value.
    if (n.is_number_unsigned() && (max < 0 || n.get<unsigned long long>() > static_cast<unsigned long long>(max)))
      return false;
    return n.get<long long>() >= min && n.get<long long>() <= max;
  };
  // Gathered aside so that one bad item leaves the target untouched: [1, 2, "x"] stores nothing.
  // An empty list passes and empties the target.
  std::vector<int> v;
  bool good = j->is_array();
  for (size_t i = 0; good && i < j->size(); ++i) {
    good = fits((*j)[i]);
    if (good) v.push_back(static_cast<int>((*j)[i].get<long long>()));
  }
  if (!good)
    Fail(Entry(key), "must be " + must);
  else
    into = std::move(v);
  return *this;
}

TableReader TableReader::Object(const char* key) {
  std::string name = prefix_.empty() ? Entry(key) : prefix_ + ": " + Entry(key);
  const Json* j = Field(key, "an object");
  if (j && !j->is_object()) Fail(Entry(key), "must be an object");
  // An absent object becomes an empty one, and the part is not strict, so its fields keep their
  // values.
  TableReader part(file_, j ? *j : Json::object(), name, false);
  // Carrying over an earlier problem stops the part from reading anything.
  part.error_ = error_;
  return part;
}

TableReader& TableReader::Take(const TableReader& part) {
  // Copied whole instead of through Fail, which would put this reader's prefix in front of an
  // entry that already has it.
  if (ok() && !part.ok()) error_ = part.error_;
  return *this;
}

TableReader& TableReader::Check(bool holds, const std::string& entry, const std::string& reason) {
  if (!holds) Fail(entry, reason);
  return *this;
}

TableReader TableReader::Item(const Json& item, const std::string& name) const {
  TableReader r(file_, item, name, true);
  if (!item.is_object()) {
    // Fail would otherwise join prefix and entry into "item 4: item 4".
    r.prefix_.clear();
    r.Fail(name, "must be an object");
  }
  return r;
}

}  // namespace motos
