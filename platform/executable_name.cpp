// Program file names: the platform's executable suffix.
#include "services.h"

namespace harvalo {

std::string executableName(const std::string& program) {
#ifdef _WIN32
  return program + ".exe";
#else
  return program;
#endif
}

}  // namespace harvalo
