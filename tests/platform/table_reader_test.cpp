// The one reader of the designed tables: fields and ranges, and one form of
// problem that names the file, the entry and the reason.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/table_reader.h"

namespace motos {
namespace {

// The defaults serve twice: as the values kept for absent fields and as the fallback for a table
// with a problem.
struct Table {
  int count = 3;
  double pause = 0.5;
  float factor = 2;
  std::string letter = "K";
};

// Reads into a fresh table, then lets Result choose between it and an untouched default one. Only
// the first problem is handed back, or an empty string when there is none.
Table Read(const std::string& text, std::string* problem) {
  Table t;
  TableReader r = TableReader::FromText("t.json", text);
  // The bounds of Whole and Number are inclusive: 100 passes for the count, and 0 and 5 for the
  // pause. NumberAbove shuts out its lower bound but accepts 10.
  r.Whole("count", t.count, 1, 100)
      .Number("pause", t.pause, 0, 5)
      .NumberAbove("factor", t.factor, 0, 10)
      .Text("letter", t.letter, [](const std::string& s) { return s == "K" || s == "M"; }, "\"K\" or \"M\"");
  std::vector<std::string> problems;
  t = r.Result(t, Table{}, &problems);
  *problem = problems.empty() ? "" : problems[0];
  return t;
}

// Rows with another field at fault set the count to 7, so getting 3 back shows that the good field
// was dropped too. The twenty-digit count is 2^64 - 1, which no signed 64-bit integer can hold.
TEST(TableReader, FieldsAreReadInRangeOrTheWholeTableFallsBack) {
  struct Case {
    const char* text;
    int count;
    const char* problem;   // the whole line, "" for none
  } cases[] = {
      {R"({})", 3, ""},
      {R"({"count": 7, "pause": 0, "factor": 10, "letter": "M"})", 7, ""},
      {R"({"count": 100, "pause": 5})", 100, ""},
      {R"({"count": 7, "pause": 6})", 3, "t.json: \"pause\": must be a number from 0 to 5"},
      {R"({"count": 0})", 3, "t.json: \"count\": must be a whole number from 1 to 100"},
      {R"({"count": 2.5})", 3, "t.json: \"count\": must be a whole number from 1 to 100"},
      {R"({"count": "7"})", 3, "t.json: \"count\": must be a whole number from 1 to 100"},
      {R"({"count": 18446744073709551615})", 3,
       "t.json: \"count\": must be a whole number from 1 to 100"},
      {R"({"count": 7, "factor": 0})", 3,
       "t.json: \"factor\": must be a number above 0 and at most 10"},
      // Above 0 as a double, 0 as the float the table holds.
      {R"({"count": 7, "factor": 1e-50})", 3, "t.json: \"factor\": must be a number above 0"},
      {R"({"count": 7, "letter": "Q"})", 3, "t.json: \"letter\": must be \"K\" or \"M\""},
      {R"([1, 2])", 3, "t.json: not an object"},
      {R"({"count": )", 3, "t.json: is truncated"},
      {R"({"count": 7,, })", 3, "t.json: malformed JSON"},
      {"", 3, "t.json: is empty"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    Table t = Read(c.text, &problem);
    EXPECT_EQ(t.count, c.count);
    // Reading errors go on to say where; the start is what is checked.
    if (std::string(c.problem).find("malformed") != std::string::npos ||
        std::string(c.problem).find("truncated") != std::string::npos)
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    else
      EXPECT_EQ(problem, c.problem);
  }
}

// Each item has its own reader, whose problem stays there unless taken, which is why the outer
// reader can still report the amounts as its first.
TEST(TableReader, ListItemsAreStrictAndNamedAndTheFirstProblemStands) {
  TableReader r = TableReader::FromText(
      "items.json", R"({"items": [{"name": "a", "price": 4}, {"name": "b"}, 7], "amounts": {"line": -1}})");
  const Json* items = r.List("items");
  ASSERT_NE(items, nullptr);
  std::vector<std::string> lines;
  int n = 0;
  for (auto& j : *items) {
    TableReader item = r.Item(j, "item " + std::to_string(++n));
    std::string name;
    int price = 0;
    item.Text("name", name);
    // Renamed once the name is known, so later problems carry it: "item 1 (a)". The bare 7 is no
    // object, so it already has a problem and stays "item 3".
    if (item.ok()) item.SetItemName("item " + std::to_string(n) + " (" + name + ")");
    // No price can satisfy both ranges, so every item ends with a problem. The 4 passes the first
    // and fails the second. The absent price of item 2 fails the first at once, since a field
    // without a default must be present, and that message is kept.
    item.Whole("price", price, 1, 9).Whole("price", price, 100, 200);
    lines.push_back(item.error().Text());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "items.json: item 1 (a): \"price\": must be a whole number from 100 to 200",
                       "items.json: item 2 (b): \"price\": must be a whole number from 1 to 9",
                       "items.json: item 3: must be an object"}));
  int line = 1;
  // Take carries the nested reader's problem over to the outer one, with the object's name ahead
  // of the field's. The rejected -1 leaves the variable at 1.
  r.Take(r.Object("amounts").Whole("line", line, 0, 10));
  EXPECT_EQ(r.error().Text(), "items.json: \"amounts\": \"line\": must be a whole number from 0 to 10");
  EXPECT_EQ(line, 1);
  r.Check(false, "later", "is not reported");
  EXPECT_EQ(r.error().entry, "\"amounts\": \"line\"") << "the first problem stands";

  // An unreadable path is reported through error() like any other problem. Only the start is
  // compared, as more text may follow.
  TableReader missing("/nonexistent/motos/table.json");
  EXPECT_EQ(missing.error().Text().rfind("/nonexistent/motos/table.json: cannot be read", 0), 0u)
      << missing.error().Text();
}

}  // namespace
}  // namespace motos
