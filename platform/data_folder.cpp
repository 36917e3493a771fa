// The data folder (see data_folder.h).
#include "data_folder.h"

#include "cp932.h"
#include "environment.h"
#include "failure.h"
#include "failure_report.h"
#include "file.h"

namespace harvalo {

std::string dataFolder() {
  const std::string named = environmentVariable(kDataFolderVariable);
  if (named.empty()) return programFolder();
  if (isAbsolutePath(named)) return nativeFolderPath(named);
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
    return u"データフォルダー「" + fromUtf8(dataFolder) + u"」を作れませんでした。\n" + failureReport(failure) +
           u"\n環境変数 " + fromUtf8(kDataFolderVariable) + u" に、書き込めるフォルダーを指定してください。";
  }
}

bool hasOwnDataFolder() { return !environmentVariable(kDataFolderVariable).empty(); }

ProgramFolders runningProgramFolders() {
  std::string data = dataFolder();
  return ProgramFolders(programFolder(), data, data);
}

}  // namespace harvalo
