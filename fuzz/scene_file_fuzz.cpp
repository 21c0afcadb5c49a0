// Arbitrary bytes as a scene file and as a template, built with the behaviour
// registry as the loader builds them. Errors must be LoadErrors, never crashes.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/scene_file.h"

using namespace motos;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::FreshFile("scene.json", fuzz::Bytes(data, size));
  std::string error;
  std::unique_ptr<Scene> scene = LoadSceneFile(path, &error);
  try {
    const Json doc = ReadJsonFile(path);
    LoadContext ctx;
    auto element = BuildElement(doc, ctx, path);
    ctx.built.push_back(element.get());
    ResolveRefs(ctx, scene.get(), path);
    (void)DescribeElement(*element);
  } catch (const LoadError&) {
  }
  return 0;
}
