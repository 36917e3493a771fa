// A temporary program folder for one test (see temp_folder.h).
#include "temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harvalo::testing {

// Makes a directory under the system's temporary directory for each object and removes it with the
// object. Names passed to the helpers are resolved inside it, and a failed write or read throws.
TempFolder::TempFolder() {
  // A folder of a new random name, made by this call (creating an existing one fails).
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    // The shift leaves 48 bits, which fill 12 hex digits, so the name has 25 characters.
    std::snprintf(name, sizeof name, "harvalo-test-%012llx", static_cast<unsigned long long>(random() >> 16));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::error_code error;
    // False means a taken name as well as an error, so either leads to another attempt.
    if (std::filesystem::create_directory(folder, error)) {
      path_ = folder.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::string TempFolder::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(name));
  std::ostringstream out;
  // An empty file sets failbit on out here, but str() still returns "".
  out << in.rdbuf();
  return out.str();
}

bool TempFolder::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

}  // namespace harvalo::testing
