/*
 * Turns the program's arguments into one CommandLine, or into a message about the first thing
 * wrong with them. A leading save, simulate or notifications selects another mode. The first two
 * hand their remaining arguments on unread, while notifications is parsed here to the end.
 * Everything else goes through one loop over the flags, which checks each value as it is read and
 * checks rules between flags once the loop is over. Nothing is printed here: the caller shows the
 * message or the help text and picks the exit status. The default player folder is worked out
 * separately, for callers that were given no --data-dir.
 */
#include "app/command_line.h"

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/device.h"
#include "platform/input_script.h"

namespace motos {

// One raw string, printed exactly as it stands here, line breaks included. The limits and exit
// statuses in it are plain text, not built from the constants in the code, so a changed limit,
// flag or status has to be changed here by hand as well.
const char* HelpText() {
  return R"(motos - an idle merge game about motorbikes

usage:
  motos [FLAGS]                     play (a window when a display exists)
  motos save dump   --data-dir DIR  print the five saved texts, KEY<TAB>TEXT per line,
                                    and the boxes waiting for a free slot when there are
                                    (boxqueue<TAB>Version:1|MODEL:BOX|..., oldest first)
  motos save export --data-dir DIR FILE   write the saved game to FILE as one sealed
                                    file (the web build's "Export save" makes the same)
  motos save import --data-dir DIR FILE   write the five texts and the box queue from
                                    FILE (an exported save file, or the dump's form) and save
  motos save verify --data-dir DIR  check that the save opens, authenticates and parses
  motos notifications list --data-dir DIR   the scheduled reminders, one a line:
                                    ID<TAB>CHANNEL<TAB>FIRE TIME (UTC, ISO 8601)<TAB>TITLE
  motos simulate --hours H --seed S --out DIR [--style active|casual|idle|all]
                                    a player bot plays H hours of game clock headless and
                                    writes DIR/progress.csv and DIR/progress.png, with a
                                    summary table (motos simulate --help for more)

flags:
  --help              this text
  --headless          no window and no sound: a fixed-step clock runs the game
                      as fast as it can (60 steps per second of game clock)
  --minutes N         headless: run N minutes of the clock's real time, then quit
                      as the app would (it saves); fractions allowed; default 1;
                      at most 525600 (a year)
  --seed S            seed of the random numbers (same seed and input, same run)
  --data-dir DIR      the player's folder: save store, log, analytics
                      (default $XDG_DATA_HOME/motos, else ~/.local/share/motos,
                      HOME unset: the account's home from the password database).
                      One running game per folder: a second copy on the same
                      folder stops with exit status 5
  --lang LOCALE       the device's language: a POSIX locale or a language tag,
                      e.g. ja_JP.UTF-8, de, zh_TW, zh-Hans, he (or iw), pt_BR, ar;
                      picks one of the 23 languages (Portuguese: pt-PT, Chinese
                      without a script or region: simplified); others play in
                      English (default: LANGUAGE's first known entry, e.g.
                      ja:en, unless the locale is C/POSIX; then LC_ALL,
                      LC_MESSAGES or LANG)
  --offline           behave as a device without internet
  --installer PKG     the installing store's package name (e.g. com.amazon.venezia)
  --screenshot FILE   run headless to the time given by --at, write one frame as PNG, exit
  --elements FILE     run headless to the time given by --at and write every
                      element drawn in that frame, in drawing order (the last
                      is on top), one a line:
                        NAME<TAB>X,Y,W,H<TAB>TAPPABLE<TAB>FIT<TAB>TEXT
                      X,Y,W,H: its rectangle in screen pixels, origin top left;
                      TAPPABLE: 1 when a tap at its centre reaches it (it is, or
                      is drawn on, the topmost touch target there), else 0;
                      FIT: fit, shrunk (drawn smaller than its size to fit, never
                      below 16 px of the 540x960 layout), wrapped (on more lines
                      than written, at word boundaries), overflow (does not fit
                      even so), or - without text;
                      TEXT: as drawn, tab, new line, CR and backslash written
                      as \t \n \r \\. Goes with --screenshot (the same frame),
                      --size, --lang, --seed, --input
  --at SECONDS        real time of the screenshot or listing (default 2; at most 31536000)
  --size WxH          the window's size and the screenshot's frame in pixels,
                      e.g. 443x960 (a 19.5:9 phone), 720x960 (a tablet) or
                      960x540 (landscape); each side 64 to 8192 (default 540x960)
  --input FILE        replay player input: lines "SECONDS tap TARGET",
                      "SECONDS drag TARGET TARGET", "SECONDS back",
                      "SECONDS resize WxH" (the screen changes size); TARGET is the
                      name of an active element or world coordinates x,y; '#' comments.
                      Lines timed after the run's end are warned about on stderr
  --videos skip       close every rewarded video early (grants nothing)

Logs go to stderr and to DIR/motos.log (kept to about 1 MB, with one previous
file motos.log.1; analytics.jsonl likewise; both stop growing while the disk
has less free space than a save needs). Numbers on the command line and in
--input files are decimal (no 0x, no leading +).

Exit status: 0 ok; 1 other failures (save dump / verify: the store is missing,
empty or damaged, with what was found); 2 bad command line, or no player
folder (HOME unset, no home in the password database, no --data-dir); 3 a bad
--input file (a bad line, CR-only line ends, larger than 8 MiB); 4 the game's
own files (scene, template, designed table) are damaged or missing, with one
message naming the file, the place and the reason; 5 the player folder is in
use by another running copy of motos (the game and save import; save dump,
save verify and notifications list still read it).
)";
}

namespace {
// Limits of one side, both ends included. The --size message and the help text repeat them as
// digits.
constexpr int kMinSide = 64, kMaxSide = 8192;

// "WxH" in whole pixels.
bool ParseSize(const std::string& s, int* w, int* h) {
  // The first x or X splits the text: "443x960" gives x = 3 and the sides "443" and "960". A
  // second x ends up in the right-hand side and fails its digit check. The length limit of 11 is
  // two sides of five digits and the separator.
  size_t x = s.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 >= s.size() || s.size() > 11) return false;
  auto side = [](const std::string& t, int* out) {
    // Five digits at most keep std::stoi within int (99999 at the largest), so it can't throw. The
    // digit loop below rules out signs and spaces, which std::stoi would accept.
    if (t.empty() || t.size() > 5) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    int v = std::stoi(t);
    if (v < kMinSide || v > kMaxSide) return false;
    *out = v;
    return true;
  };
  // Both sides are read into locals first, so a bad height leaves the caller's width untouched
  // too.
  int a = 0, b = 0;
  if (!side(s.substr(0, x), &a) || !side(s.substr(x + 1), &b)) return false;
  *w = a;
  *h = b;
  return true;
}

// A year of clock: far beyond any real run, and small enough that counting
// 1/60 s steps up to it stays exact.
constexpr double kMaxMinutes = 525600;
// 525600 * 60 = 31536000, the number the --at message and the help text give.
constexpr double kMaxAtSeconds = kMaxMinutes * 60;

}  // namespace

// Gives nullopt at the first bad argument, and the half-filled CommandLine is dropped with it, so
// values may be written straight into c before they are checked. `error` may be null when the
// caller doesn't want the message. When a flag is repeated, the last one counts.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
  CommandLine c;
  // Returns the empty result itself, so a check can store its message and leave in one statement.
  auto fail = [&](const std::string& m) -> std::optional<CommandLine> {
    if (error) *error = m;
    return std::nullopt;
  };
  // The three modes are recognised only as the very first argument. In "motos --offline save" the
  // word save reaches the flag loop and is refused as an unknown flag.
  if (!args.empty() && args[0] == "save") {
    c.save_tool = true;
    // Passed on without the word save and without any checks, so a --help among them is answered
    // by the tool and not by the game's own help.
    c.save_args.assign(args.begin() + 1, args.end());
    return c;
  }
  if (!args.empty() && args[0] == "simulate") {
    c.simulate = true;
    c.simulate_args.assign(args.begin() + 1, args.end());
    return c;
  }
  if (!args.empty() && args[0] == "notifications") {
    if (args.size() < 2 || args[1] != "list") return fail("notifications takes 'list' (see motos --help)");
    c.notifications_list = true;
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] != "--data-dir") return fail("notifications list takes only --data-dir DIR (got '" + args[i] + "')");
      if (i + 1 >= args.size() || args[i + 1].empty()) return fail("--data-dir needs a folder");
      // The increment steps over the folder, so the loop goes on with the argument after it.
      c.data_dir = args[++i];
    }
    return c;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the flag and moves i past it. The text is taken as it is, even when
    // it begins with a dash. At the end of the list it returns false and leaves *out alone, so a
    // message that quotes v then shows (got '').
    auto value = [&](std::string* out) -> bool {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after --help, so a bad flag later on the line still gives an error instead
      // of the help text.
      c.help = true;
    } else if (a == "--headless") {
      c.headless = true;
    } else if (a == "--offline") {
      c.offline = true;
    } else if (a == "--minutes") {
      // Zero is allowed. A negative number is refused because a value below 0 in c.minutes means
      // the flag was not given.
      if (!value(&v) || !ParseFiniteNumber(v, &c.minutes) || c.minutes < 0 || c.minutes > kMaxMinutes)
        return fail("--minutes needs a number of minutes from 0 to 525600 (got '" + v + "')");
    } else if (a == "--seed") {
      double s;
      // The seed is read as a double, which holds every whole number up to 4294967295 exactly.
      // Comparing with floor refuses fractions such as 1.5. The range has to be checked before the
      // cast below, since converting an out-of-range double to unsigned is undefined.
      if (!value(&v) || !ParseFiniteNumber(v, &s) || s < 0 || s > 4294967295.0 || s != std::floor(s))
        return fail("--seed needs a whole number from 0 to 4294967295 (got '" + v + "')");
      c.seed = static_cast<unsigned>(s);
      // Recorded apart from the value, because 0 is a valid seed and also the default.
      c.seed_given = true;
    } else if (a == "--data-dir") {
      if (!value(&c.data_dir) || c.data_dir.empty()) return fail("--data-dir needs a folder");
    } else if (a == "--lang") {
      if (!value(&c.lang) || c.lang.empty()) return fail("--lang needs a locale or language tag such as de_DE or ja");
      if (!ValidLocale(c.lang))
        return fail("--lang: '" + c.lang + "' is not a locale or language tag (e.g. ja_JP.UTF-8, zh-TW, he)");
    } else if (a == "--installer") {
      // An empty package name is accepted here, unlike the empty values of the file and folder
      // flags.
      if (!value(&c.installer)) return fail("--installer needs a package name");
    } else if (a == "--screenshot") {
      // An empty name is refused because an empty string in c.screenshot stands for "no screenshot
      // asked for". The same holds for --elements.
      if (!value(&c.screenshot) || c.screenshot.empty()) return fail("--screenshot needs a PNG file name");
    } else if (a == "--elements") {
      if (!value(&c.elements) || c.elements.empty()) return fail("--elements needs a file name");
    } else if (a == "--at") {
      if (!value(&v) || !ParseFiniteNumber(v, &c.at) || c.at < 0 || c.at > kMaxAtSeconds)
        return fail("--at needs a time in seconds from 0 to 31536000 (got '" + v + "')");
    } else if (a == "--size") {
      if (!value(&v) || !ParseSize(v, &c.width, &c.height))
        return fail("--size needs WIDTHxHEIGHT in pixels, each 64 to 8192, e.g. 443x960 (got '" + v + "')");
    } else if (a == "--input") {
      if (!value(&c.input) || c.input.empty()) return fail("--input needs a file");
      std::error_code ec;
      // With an error code the test doesn't throw, and it gives false for a path that doesn't
      // exist. A missing file therefore passes here and is only noticed when the script is loaded.
      if (std::filesystem::is_directory(c.input, ec)) return fail("--input " + c.input + " is a folder, not an input file");
    } else if (a == "--videos") {
      if (!value(&c.videos) || (c.videos != "skip" && c.videos != "watch"))
        return fail("--videos takes 'skip' or 'watch'");
    } else {
      // Words without a dash end here as well, since the game itself takes no positional
      // arguments.
      return fail("unknown flag '" + a + "' (see motos --help)");
    }
  }
  // Checked after the loop so that --at may stand before or after the flag it belongs to. c.at
  // starts at -1 and only values from 0 up are accepted, so at >= 0 means it was given.
  if (c.at >= 0 && c.screenshot.empty() && c.elements.empty()) return fail("--at goes with --screenshot or --elements");
  return c;
}

std::string DefaultDataDir() {
  // A variable that is set but empty counts as unset; otherwise the folder would become "/motos"
  // at the root of the file system.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/motos";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/motos";
  // No HOME (a service, a bare environment): the account's home, never the
  // folder the game happened to be started from.
  std::vector<char> buf(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, and then only `found` stays null. The
  // strings of the entry live in buf, so the path is copied into a std::string before buf goes
  // away. A home that doesn't start with / is passed over, as it would depend on the current
  // folder.
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return std::string(found->pw_dir) + "/.local/share/motos";
  return "";
}

std::string NoDataDirMessage() {
  return "no player folder: HOME and XDG_DATA_HOME are not set and the account has no home folder; "
         "give one with --data-dir DIR";
}

}  // namespace motos
