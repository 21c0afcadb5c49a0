// Arbitrary bytes as notifications.db: listed read-only, then opened as the
// game opens it and its schedule read.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/log.h"
#include "platform/notifications.h"

using namespace motos;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::FreshFile("notifications.db", fuzz::Bytes(data, size));
  {
    NotificationService listing;
    std::string error;
    if (listing.OpenReadOnly(path, &error)) (void)listing.List();
  }
  NotificationService service;
  service.Open(path, [](const std::string&) {});
  (void)service.Channels();
  (void)service.List();
  return 0;
}
