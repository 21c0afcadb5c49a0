// The translators' walk: every language at four phone shapes through the
// screens where texts appear (the tutorial's bubbles and pages, every panel,
// the shop's entries, the menu's profile and settings), as the frame draws
// them. A text that does not fit even at the smallest readable size, or an
// English word where the language has its own, is named with the language,
// the size, the element and the text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "platform/element_listing.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "tests/play/play_support.h"

namespace motos {
bool ListDrawnElements(Engine& e, std::vector<ListedElement>* out, std::string* error);
namespace {

std::map<std::string, std::string> Texts(const std::string& code) {
  std::map<std::string, std::string> out;
  Json doc = ReadJsonFile(std::string(MOTOS_DATA_DIR) + "/localization/localizedText_" + code + ".json");
  for (auto& it : doc["items"]) out[it["key"].get<std::string>()] = it["value"].get<std::string>();
  return out;
}

// The device locale that picks a file.
std::string LocaleOf(const std::string& code) {
  if (code == "iw-IL") return "he_IL.UTF-8";
  if (code == "no-NO") return "nb_NO.UTF-8";
  std::string l = code;
  for (char& c : l)
    if (c == '-') c = '_';
  return l + ".UTF-8";
}

// A screen: the elements shown for it, parents first.
struct Screen {
  const char* name;
  std::vector<const char*> show;
};

const std::vector<Screen>& Screens() {
  static const std::vector<Screen> s = [] {
    std::vector<Screen> v = {
        {"board", {}},
        {"shop", {"Panel_Shop"}},
        {"turbo", {"Panel_Turbo"}},
        {"daily rewards", {"Panel_Fidelity"}},
        {"wheels", {"Panel_Wheel"}},
        {"new level", {"Panel_NewLevel"}},
        {"new moto", {"Panel_NewMoto"}},
        {"profile", {"Panel_Menu"}},
        {"guide list", {"Panel_Menu", "Panel_Menu_Guide"}},
        {"settings", {"Panel_Menu", "Panel_Menu_Settings"}},
        {"roulette", {"Panel_Roulette"}},
        {"missions", {"Panel_Mission"}},
        {"exchange", {"Panel_Mission", "Panel_Mission_Exchange"}},
        {"offline bonus", {"Panel_Bonification"}},
        {"video offer", {"Panel_Video"}},
        {"money box", {"Panel_MoneyBox"}},
        {"no connection", {"Panel_Connection"}},
        {"reset game", {"Panel_ResetGame"}},
        {"screws", {"Panel_Screw"}},
        {"save problem", {"Panel_SaveProblem"}},
    };
    static const char* dialogues[] = {"Panel_Dialogue_Merge",     "Panel_Dialogue_Run",       "Panel_Dialogue_Sprint",
                                      "Panel_Dialogue_Store",     "Panel_Dialogue_LastBuyed", "Panel_Dialogue_Turbo",
                                      "Panel_Dialogue_Insects",   "Panel_Dialogue_Menu",      "Panel_Dialogue_Meteorology",
                                      "Panel_Dialogue_Missions",  "Panel_Dialogue_Roulette",  "Panel_Dialogue_Wheels"};
    for (const char* d : dialogues) v.push_back({d, {"Canvas_DIALOGUE", d}});
    for (const char* p : {"Panel_Guide_Store", "Panel_Guide_Wheels", "Panel_Guide_Garbage"})
      v.push_back({p, {"Panel_Guide", p}});
    return v;
  }();
  return s;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under a sanitizer (ten times slower) the narrowest phone alone: every
// language's texts still go through every drawing path; the release suite
// walks the four shapes.
const char* const kSizes[] = {"432x960"};
#else
const char* const kSizes[] = {"540x960", "443x960", "432x960", "720x960"};
#endif

struct Drawn {
  std::string size, screen;
  ListedElement e;
};

// Every text drawn on every screen of one language at the four sizes.
std::vector<Drawn> Walk(const std::string& code) {
  std::vector<Drawn> out;
  for (const char* sz : kSizes) {
    int w = 0, h = 0;
    std::sscanf(sz, "%dx%d", &w, &h);
    EngineOptions o;
    o.device.language = LocaleOf(code);
    o.screen_w = w;
    o.screen_h = h;
    test::GameHarness g(test::WelcomedSave(), o);
    g.Start();
    g.Run(1);
    for (const Screen& s : Screens()) {
      std::vector<Element*> shown;
      for (const char* n : s.show) {
        Element* e = g.engine().FindAmongAll(n);
        EXPECT_NE(e, nullptr) << n;
        if (!e) continue;
        if (!e->active_self()) {
          e->SetActive(true);
          shown.push_back(e);
        }
      }
      g.Run(0.5);  // panels open with an animation
      std::vector<ListedElement> list;
      std::string err;
      EXPECT_TRUE(ListDrawnElements(g.engine(), &list, &err)) << err;
      for (auto& e : list)
        if (e.fit != "-") out.push_back({sz, s.name, e});
      // For translators: MOTOS_WALK_DUMP=DIR keeps every screen's listing.
      if (const char* dump = std::getenv("MOTOS_WALK_DUMP"))
        WriteElementListing(list, std::string(dump) + "/" + code + "_" + sz + "_" + s.name + ".txt", &err);
      for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->SetActive(false);
      g.Run(0.05);
    }
  }
  return out;
}

class TextWalk : public ::testing::TestWithParam<std::string> {};

// The words a language writes itself, and what of the English file it does
// not: whole English texts it translates differently, English words it never
// writes.
struct EnglishLeft {
  explicit EnglishLeft(const std::string& code) {
    const auto english = Texts("en-GB"), own = Texts(code);
    std::string all_own;
    for (auto& [k, v] : own) all_own += v + "\n";
    std::set<std::string> own_words;
    for (std::sregex_iterator m(all_own.begin(), all_own.end(), word), end; m != end; ++m) own_words.insert(m->str());
    for (auto& [k, v] : english) {
      auto o = own.find(k);
      if (o != own.end() && o->second != v) texts.insert(v);
      for (std::sregex_iterator m(v.begin(), v.end(), word), end; m != end; ++m)
        if (!own_words.count(m->str())) words.insert(m->str());
    }
    words.insert({"Localized", "found"});  // a missing key
  }
  // What of `text` is English; empty when nothing.
  std::string In(const std::string& text) const {
    if (texts.count(text)) return "the English text";
    for (std::sregex_iterator m(text.begin(), text.end(), word), end; m != end; ++m)
      if (words.count(m->str())) return "the English word \"" + m->str() + "\"";
    return "";
  }
  static inline const std::regex word{"[A-Za-z]{4,}"};
  std::set<std::string> texts, words;
};

// Fails naming the language, the size, the screen, the element and its text
// for every text that overflows its box, and (but in English) every English
// text or word where the language has its own.
TEST_P(TextWalk, EveryTextFitsAndSpeaksTheLanguage) {
  const std::string code = GetParam();
  SetLogToStderr(false);
  const EnglishLeft english(code);
  std::set<std::string> seen;
  for (const Drawn& d : Walk(code)) {
    std::string where = code + " " + d.size + " " + d.screen + ": " + d.e.name + " \"" + d.e.text + "\"";
    if (d.e.fit == "overflow" && seen.insert("o" + where).second) ADD_FAILURE() << "overflows: " << where;
    if (code == "en-GB") continue;
    std::string hit = english.In(d.e.text);
    if (!hit.empty() && seen.insert("e" + where).second) ADD_FAILURE() << "English: " << where << " (" << hit << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextWalk,
                         ::testing::Values("ar", "ca", "de-DE", "el-GR", "en-GB", "es-ES", "fr-FR", "id", "it-IT",
                                           "iw-IL", "ja-JP", "ko-KR", "nl-NL", "no-NO", "pl-PL", "pt-PT", "ru-RU",
                                           "sv-SE", "th", "tr-TR", "vi", "zh-CN", "zh-TW"),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// The introduction's bubble shows the language's own cry from the frame it
// first shows in.
TEST(TextWalkIntro, TheColdBubbleSpeaksTheLanguageFromItsFirstFrame) {
  for (const char* code : {"ja-JP", "ar"}) {
    EngineOptions o;
    o.device.language = LocaleOf(code);
    test::GameHarness fresh({}, o);
    fresh.Start();
    Element* brr = nullptr;
    const double until = fresh.engine().clock().realtime + 60;
    while (fresh.engine().clock().realtime < until) {
      fresh.engine().StepFrames(1);
      if (!brr) brr = fresh.engine().FindAmongAll("Text_Brr");
      if (brr && brr->ActiveInHierarchy()) break;
    }
    ASSERT_TRUE(brr && brr->ActiveInHierarchy()) << code << ": the bubble never showed";
    EXPECT_EQ(fresh.TextOf("Text_Brr"), Texts(code).at("intro_brr")) << code;
  }
}

}  // namespace
}  // namespace motos
