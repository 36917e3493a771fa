// The environment of the process: variables read in UTF-8, and set for the programs it starts.
#pragma once

#include <string>

namespace harvalo {

// The value of an environment variable; empty when it is not set.
std::string environmentVariable(const char* name);
// Sets a variable for this process and the programs it starts from now on.
void setEnvironmentVariable(const char* name, const std::string& value);

}  // namespace harvalo
