// Facts and actions of the device the game runs on.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/language.h"

namespace motos {

struct DeviceOptions {
  std::string language;   // --lang, or the environment
  std::string installer;  // --installer
  bool offline = false;   // --offline
  std::string package_id = "com.motos.idle";
};

class Device {
 public:
  explicit Device(DeviceOptions o = {});
  // The system language, and its English name as the platform reports it
  // ("English", "Hebrew", "ChineseTraditional"; "Unknown" when unknown).
  Language language() const { return language_; }
  std::string SystemLanguage() const { return std::string(LanguageName(language_)); }
  const std::string& installer_package() const { return opts_.installer; }
  const std::string& package_id() const { return opts_.package_id; }
  bool InternetReachable() const { return !opts_.offline; }
  void SetOffline(bool off) { opts_.offline = off; }
  void SetInstaller(std::string p) { opts_.installer = std::move(p); }
  // Opens a link with the system (the window backend), and remembers it.
  // When the system cannot open it (a store's own scheme on a desktop) and a
  // fallback is given, the fallback is opened instead. False when neither opened.
  bool OpenLink(const std::string& url, const std::string& fallback = "");
  // Every link handed to the system, in order (a refused one, then its fallback).
  const std::vector<std::string>& opened_links() const { return links_; }
  // What hands a link to the system; by default the engine's backend. Tests
  // set their own to see a refused scheme.
  std::function<bool(const std::string&)> opener;

  // The locale or language the environment names: LANGUAGE's first known
  // entry unless the locale is C or POSIX, else LC_ALL, LC_MESSAGES, LANG.
  static std::string LanguageFromEnvironment(const std::string& language, const std::string& lc_all,
                                             const std::string& lc_messages, const std::string& lang);

 private:
  DeviceOptions opts_;
  Language language_ = Language::kEnglish;
  std::vector<std::string> links_;
};

}  // namespace motos
