// Where a program finds the other programs and the data files. In the portable layout the store,
// the settings, the reservations, the page file and the lock lie beside the programs. The programs
// of the Linux package give each user a folder of their own, HARVALO_HOME, by default "harvalo" in
// the user's data folder ($XDG_DATA_HOME, else ~/.local/share), however they are started (from a
// launcher, a menu, or their own path), and every program started from there keeps it.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace harvalo {

// The environment variable that names the data folder.
inline constexpr const char* kDataFolderVariable = "HARVALO_HOME";

// The folders a program works with.
struct ProgramFolders {
  // The portable layout: one folder holds the programs and the data files, and is the download
  // folder that a first run proposes.
  ProgramFolders(std::string folder)  // NOLINT(google-explicit-constructor): a folder is the layout
      : programs(folder), data(folder), firstDownloads(std::move(folder)) {}
  ProgramFolders(std::string programFolder, std::string dataFolder, std::string firstDownloadFolder)
      : programs(std::move(programFolder)),
        data(std::move(dataFolder)),
        firstDownloads(std::move(firstDownloadFolder)) {}

  std::string programs;        // the suite's programs, which start one another from there
  std::string data;            // the data files
  std::string firstDownloads;  // the download folder the settings editor's first run proposes (and makes)
};

// The folder of the data files: HARVALO_HOME when it is set and not empty; else, in the package,
// the user's own (userDataFolder), and in the portable layout the program folder. A relative
// HARVALO_HOME is taken from the current folder, and the variable is set to the full path for the
// programs started from here.
std::string dataFolder();

// The user's own data folder of the package: "harvalo" in $XDG_DATA_HOME when that is a full path,
// else in ~/.local/share.
std::string userDataFolder();

// Whether the programs are the Linux package's, which keep each user's data in the user's folder.
bool isPackaged();

// How the messages tell the user to start sinki, which builds the store afresh from the built-in
// sites: "sinki を起動すると" beside the programs, "端末で harvalo-sinki を実行すると" in the package.
std::u16string startingAfresh();

// Makes the data folder that HARVALO_HOME names when it is not there, with its parents, before the
// program that a user starts opens a file in it. Returns what to tell the user when it cannot be
// made (a file in its way, no permission); nothing when it is there, and always in the portable
// layout.
std::optional<std::u16string> dataFolderProblem(const std::string& dataFolder);

// Whether the data files are in a folder of their own (the package's, or one HARVALO_HOME names)
// rather than beside the programs.
bool hasOwnDataFolder();

// The folders of the running program: its own folder, the data folder, and the data folder as the
// download folder a first run proposes.
ProgramFolders runningProgramFolders();

}  // namespace harvalo
