// Facts and actions of the device the game runs on.
#pragma once
#include <string>
#include <vector>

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
  // The system language as an English name ("English", "Spanish", ...) and as a code ("en").
  const std::string& language_code() const { return code_; }
  std::string SystemLanguage() const;
  const std::string& installer_package() const { return opts_.installer; }
  const std::string& package_id() const { return opts_.package_id; }
  bool InternetReachable() const { return !opts_.offline; }
  void SetOffline(bool off) { opts_.offline = off; }
  void SetInstaller(std::string p) { opts_.installer = std::move(p); }
  // Opens a link with the system (the window backend), and remembers it.
  void OpenLink(const std::string& url);
  const std::vector<std::string>& opened_links() const { return links_; }

  // Language code from an environment value like "es_ES.UTF-8".
  static std::string CodeFromLocale(const std::string& locale);

 private:
  DeviceOptions opts_;
  std::string code_;
  std::vector<std::string> links_;
};

}  // namespace motos
