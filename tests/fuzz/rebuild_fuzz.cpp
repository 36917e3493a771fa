// A store rebuilt from an arbitrary work list is always whole: one search tree, no address twice.
#include <cstdint>

#include "failure.h"
#include "fuzz_folder.h"
#include "scripted_platform.h"
#include "store_check.h"
#include "store_rebuild.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace harvalo;
  if (size == 0) return 0;
  const std::string folder = fuzz::fuzzFolder();
  fuzz::writeFile(folder + "/sswork.txt", data + 1, size - 1);
  ScriptedPlatform platform;
  RebuildOptions options;
  options.skipShort = data[0] & 1;
  try {
    rebuildStore(folder, options, platform);
  } catch (const Failure&) {
    __builtin_trap();  // any list of lines makes a store
  }
  if (!checkStore(folder + "/keyurl.dat").whole()) __builtin_trap();
  return 0;
}
