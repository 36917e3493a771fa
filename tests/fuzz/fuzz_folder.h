// A temporary folder for the files of one fuzzing process, removed when it ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace harvalo::fuzz {

inline const std::string& fuzzFolder() {
  // Kept alive to the very end (the removal at exit still needs it).
  static const std::string* folder = [] {
    char name[] = "/tmp/harvalo-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    auto* made = new std::string(name);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(fuzzFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace harvalo::fuzz
