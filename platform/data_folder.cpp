// The data folder (see data_folder.h).
#include "data_folder.h"

#include "cp932.h"
#include "environment.h"
#include "failure.h"
#include "failure_report.h"
#include "file.h"

namespace harvalo {

bool isPackaged() {
#ifdef HARVALO_PACKAGED
  return true;
#else
  return false;
#endif
}

// An unset XDG_DATA_HOME reads as empty and a relative one is no full path, so both fall back to
// HOME: with HOME=/home/u the result is /home/u/.local/share/harvalo.
std::string userDataFolder() {
  std::string base = environmentVariable("XDG_DATA_HOME");
  if (!isAbsolutePath(base)) base = joinPath(joinPath(environmentVariable("HOME"), ".local"), "share");
  return joinPath(base, "harvalo");
}

std::u16string startingAfresh() {
  return isPackaged() ? u"端末で harvalo-sinki を実行すると" : u"sinki を起動すると";
}

std::string dataFolder() {
  std::string named = environmentVariable(kDataFolderVariable);
  if (named.empty() && isPackaged()) {
    // Started without a launcher (by its path, or by a program that was): the user's own folder.
    named = userDataFolder();
    // Stored so that later calls here and the programs started from here read the same folder
    // instead of working it out again.
    setEnvironmentVariable(kDataFolderVariable, named);
  }
  if (named.empty()) return programFolder();
  if (isAbsolutePath(named)) return nativeFolderPath(named);
  // Made absolute before it is stored: a relative value would name another folder once the current
  // folder differs.
  const std::string full = nativeFolderPath(absolutePath(named));
  setEnvironmentVariable(kDataFolderVariable, full);
  return full;
}

std::optional<std::u16string> dataFolderProblem(const std::string& dataFolder) {
  if (!hasOwnDataFolder()) return std::nullopt;
  try {
    makeFolders(dataFolder);
    return std::nullopt;
  } catch (const Failure& failure) {
    // The failure ends here as text for the caller to show; exceptions other than Failure pass
    // through.
    return u"データフォルダー「" + fromUtf8(dataFolder) + u"」を作れませんでした。\n" + failureReport(failure) +
           u"\n環境変数 " + fromUtf8(kDataFolderVariable) + u" に、書き込めるフォルダーを指定してください。";
  }
}

// The answer is the same before and after dataFolder(), which sets the variable only in the
// package or when it already has a value.
bool hasOwnDataFolder() { return isPackaged() || !environmentVariable(kDataFolderVariable).empty(); }

ProgramFolders runningProgramFolders() {
  std::string data = dataFolder();
  return ProgramFolders(programFolder(), data, data);
}

}  // namespace harvalo
