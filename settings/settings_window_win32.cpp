// The settings window Form3 on the Win32 API (see settings_window_win32.h). Places and sizes are in
// twips, 15 to a pixel at 96 dots per inch.
#include "settings_window_win32.h"

#include <algorithm>

#include "failure_report.h"
#include "file.h"
#include "settings_editor.h"
#include "win32_platform.h"
#include "win32_text.h"

namespace harvalo {

namespace {

constexpr const wchar_t* kClassName = L"HarvaloForm3";
constexpr const char16_t* kTitle = u"Harvalo環境設定";
enum : int {
  kText1 = 101, kDrive1, kDir1, kText2, kText3, kText4, kText5, kCommand1, kCommand2, kOption1, kOption2, kOption3,
  kLabel1, kLabel2, kLabel3, kLabel4, kLabel6, kCheck1,
};

HWND control(HWND window, const wchar_t* kind, const std::u16string& text, DWORD style, int id, int left, int top,
             int width, int height, DWORD exStyle = 0) {
  HWND made = CreateWindowExW(exStyle, kind, wideText(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  placeInTwips(made, left, top, width, height);
  return made;
}

HWND textBox(HWND window, int id, int left, int top, int width, int height) {
  HWND box = control(window, L"EDIT", u"", WS_TABSTOP | ES_AUTOHSCROLL, id, left, top, width, height, WS_EX_CLIENTEDGE);
  SendMessageW(box, EM_SETLIMITTEXT, 0, 0);  // the files may hold long lines: keep them whole
  return box;
}

bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder that holds `path` ("C:\a" for "C:\a\b"; the root holds itself).
std::wstring parentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return path;
  if (slash <= 2) return path.substr(0, 3);  // "C:\"
  return path.substr(0, slash);
}

}  // namespace

std::wstring nearestExistingFolder(const std::wstring& path, const std::wstring& fallback) {
  std::wstring candidate = path;
  std::replace(candidate.begin(), candidate.end(), L'/', L'\\');
  while (!candidate.empty() && candidate.back() == L' ') candidate.pop_back();
  while (!candidate.empty() && candidate.front() == L' ') candidate.erase(0, 1);
  if (!isAbsolutePath(utf8Path(candidate))) return fallback;
  while (candidate.size() > 3 && candidate.back() == L'\\') candidate.pop_back();
  while (!isFolder(candidate)) {
    const std::wstring parent = parentOf(candidate);
    if (parent == candidate) return fallback;
    candidate = parent;
  }
  return candidate;
}

SettingsWindowWin32::SettingsWindowWin32(std::string programFolder, Platform& platform)
    : folder_(std::move(programFolder)), platform_(platform) {
  window_ = createProgramWindow(kClassName, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                &SettingsWindowWin32::procedure, this);
  // The window of old was 3630 twips high; the row of today's kinds below it makes it 4035.
  sizeClientInTwips(window_, 7845, 4035);

  // Labels first; then the controls in the order of the Tab key, which is the order of creation.
  control(window_, L"STATIC", u"ダウンロードフォルダーの設定", SS_LEFT, kLabel1, 120, 120, 2535, 255);
  control(window_, L"STATIC", u"10 ～ 150", SS_LEFT, kLabel6, 4920, 120, 1095, 255);
  control(window_, L"STATIC", u"Kb 以下のファイルはすてる", SS_LEFT, kLabel2, 5520, 405, 2175, 255);
  control(window_, L"STATIC", u"次回起動時調査予約 URL (http://～)", SS_LEFT, kLabel3, 3360, 840, 3015, 255);
  control(window_, L"STATIC", kCautionText, SS_LEFT, kLabel4, 120, 2760, 7335, 375);
  text1_ = textBox(window_, kText1, 120, 360, 4335, 270);
  SetWindowLongPtrW(text1_, GWL_STYLE, GetWindowLongPtrW(text1_, GWL_STYLE) | WS_GROUP);
  // The drive list's height in twips includes its opened list.
  drive1_ = control(window_, L"COMBOBOX", u"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kDrive1, 120, 720, 3015, 2400);
  dir1_ = control(window_, L"LISTBOX", u"", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kDir1, 120, 1080,
                  3015, 1560, WS_EX_CLIENTEDGE);
  command1_ = control(window_, L"BUTTON", u"保存しないで閉じる", WS_TABSTOP | BS_PUSHBUTTON, kCommand1, 5640, 2160, 2055, 495);
  command2_ = control(window_, L"BUTTON", u"設定保存して閉じる", WS_TABSTOP | BS_PUSHBUTTON, kCommand2, 3360, 2160, 2055, 495);
  text2_ = textBox(window_, kText2, 4920, 360, 495, 270);
  text3_ = textBox(window_, kText3, 3360, 1080, 4335, 270);
  text4_ = textBox(window_, kText4, 3360, 1440, 4335, 270);
  text5_ = textBox(window_, kText5, 3360, 1800, 4335, 270);
  options_[0] = control(window_, L"BUTTON", u"全ファイル", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kOption1, 3480, 3240, 1095, 255);
  options_[1] = control(window_, L"BUTTON", u"動画はすてる", BS_AUTORADIOBUTTON, kOption2, 4920, 3120, 1335, 495);
  options_[2] = control(window_, L"BUTTON", u"画像はすてる", BS_AUTORADIOBUTTON, kOption3, 6360, 3120, 1455, 495);
  // A group of its own after the option buttons, so the Tab key reaches it from them.
  check1_ = control(window_, L"BUTTON", kTodaysKindsCaption, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, kCheck1, 3480,
                    3660, 4335, 255);
  useFont(window_, japaneseUiFont(window_));
  fillDrives();
}

LRESULT CALLBACK SettingsWindowWin32::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = static_cast<SettingsWindowWin32*>(windowOwner(window, message, l));
  if (self != nullptr) {
    switch (message) {
      case WM_COMMAND:
        self->command(LOWORD(w), HIWORD(w));
        return 0;
      case WM_CLOSE:  // the close box closes without saving, like Command1
        self->close();
        return 0;
      case WM_DESTROY:
        PostQuitMessage(self->failed_ ? 1 : 0);
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, w, l);
}

void SettingsWindowWin32::command(int id, int code) {
  switch (id) {
    case kCommand2:
      if (code == BN_CLICKED) saveAndClose();
      break;
    case kCommand1:
      if (code == BN_CLICKED) close();
      break;
    case kDrive1:
      if (code == CBN_SELCHANGE) {
        const LRESULT index = SendMessageW(drive1_, CB_GETCURSEL, 0, 0);
        if (index >= 0 && static_cast<size_t>(index) < drives_.size()) setFolder(drives_[static_cast<size_t>(index)]);
      }
      break;
    case kDir1:
      if (code == LBN_DBLCLK) openSelectedFolder();
      if (code == LBN_SELCHANGE) showFolderPath();  // a click only highlights
      break;
    case IDOK:  // Enter: in the folder list it opens the highlighted folder
      if (GetFocus() == dir1_) openSelectedFolder();
      break;
    default:
      break;
  }
}

void SettingsWindowWin32::fillDrives() {
  wchar_t buffer[512] = {};
  const DWORD length = GetLogicalDriveStringsW(511, buffer);
  for (const wchar_t* drive = buffer; drive < buffer + length && *drive != L'\0'; drive += wcslen(drive) + 1) {
    drives_.emplace_back(drive);
    SendMessageW(drive1_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive));
  }
}

void SettingsWindowWin32::selectDriveFor(const std::wstring& path) {
  std::wstring root = path.size() >= 3 ? path.substr(0, 3) : path;
  if (root.size() == 3 && root[1] == L':') root[0] = static_cast<wchar_t>(towupper(root[0]));
  auto found = std::find_if(drives_.begin(), drives_.end(), [&](const std::wstring& d) { return _wcsicmp(d.c_str(), root.c_str()) == 0; });
  if (found == drives_.end()) {
    drives_.push_back(root);
    SendMessageW(drive1_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(root.c_str()));
    found = drives_.end() - 1;
  }
  SendMessageW(drive1_, CB_SETCURSEL, static_cast<WPARAM>(found - drives_.begin()), 0);
}

void SettingsWindowWin32::setFolder(const std::wstring& path) {
  const std::wstring folder = nearestExistingFolder(path, widePath(folder_));
  if (folder == currentFolder_) return;
  currentFolder_ = folder;
  SendMessageW(dir1_, LB_RESETCONTENT, 0, 0);
  listedFolders_.clear();
  std::vector<std::wstring> chain;
  for (std::wstring p = folder;; p = parentOf(p)) {
    chain.insert(chain.begin(), p);
    if (parentOf(p) == p) break;
  }
  size_t depth = 0;
  for (const std::wstring& p : chain) {
    const std::wstring name = depth == 0 ? p : p.substr(p.find_last_of(L'\\') + 1);
    SendMessageW(dir1_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::wstring(depth * 2, L' ') + name).c_str()));
    listedFolders_.push_back(p);
    ++depth;
  }
  const LRESULT current = static_cast<LRESULT>(listedFolders_.size()) - 1;
  std::vector<std::wstring> children;
  WIN32_FIND_DATAW found;
  const std::wstring pattern = folder + (folder.back() == L'\\' ? L"*" : L"\\*");
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") children.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::sort(children.begin(), children.end());
  for (const std::wstring& child : children) {
    SendMessageW(dir1_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::wstring(depth * 2, L' ') + child).c_str()));
    listedFolders_.push_back(folder + (folder.back() == L'\\' ? L"" : L"\\") + child);
  }
  SendMessageW(dir1_, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  showFolderPath();
}

void SettingsWindowWin32::openSelectedFolder() {
  const LRESULT index = SendMessageW(dir1_, LB_GETCURSEL, 0, 0);
  if (index >= 0 && static_cast<size_t>(index) < listedFolders_.size()) setFolder(listedFolders_[static_cast<size_t>(index)]);
}

void SettingsWindowWin32::showFolderPath() {
  SetWindowTextW(text1_, currentFolder_.c_str());
  RedrawWindow(text1_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

bool SettingsWindowWin32::load() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  EditorLoad loaded;
  try {
    loaded = loadEditor(folder_, platform_);
  } catch (const Failure& failure) {
    platform_.messageBox(failureReport(failure), kTitle);
    failed_ = true;
    DestroyWindow(window_);
    return false;
  }
  if (loaded.defaultFolderProblem) platform_.messageBox(*loaded.defaultFolderProblem, kTitle);
  if (loaded.seedingFailure) {
    platform_.messageBox(u"初起動プログラム sinki を起動できませんでした。\n" + failureReport(*loaded.seedingFailure), kTitle);
  }
  const EditorData& shown = loaded.data;
  SetWindowTextW(text3_, wideText(shown.reservations[0]).c_str());
  SetWindowTextW(text4_, wideText(shown.reservations[1]).c_str());
  SetWindowTextW(text5_, wideText(shown.reservations[2]).c_str());
  SetWindowTextW(text2_, wideText(shown.sizeText).c_str());
  const std::wstring line1 = wideText(shown.downloadFolder);
  const std::wstring start = nearestExistingFolder(line1, widePath(folder_));
  selectDriveFor(start);
  setFolder(start);
  // The path box shows the folder list's folder; a folder that is not there is shown as read.
  std::wstring wanted = line1;
  while (!wanted.empty() && wanted.back() == L' ') wanted.pop_back();
  const bool present = isAbsolutePath(utf8Path(wanted)) && isFolder(wanted);
  SetWindowTextW(text1_, present ? currentFolder_.c_str() : line1.c_str());
  if (shown.option) SendMessageW(options_[*shown.option], BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(check1_, BM_SETCHECK, shown.todaysKinds ? BST_CHECKED : BST_UNCHECKED, 0);
  SetFocus(text1_);
  return true;
}

std::optional<int> SettingsWindowWin32::selectedOption() const {
  for (int i = 0; i < 3; ++i) {
    if (SendMessageW(options_[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
  }
  return std::nullopt;
}

void SettingsWindowWin32::saveAndClose() {
  // A folder the crawler could not save into is refused: the window stays, nothing is written.
  if (std::optional<std::u16string> problem = downloadFolderProblem(windowText(text1_))) {
    platform_.messageBox(*problem + u"\n設定は保存していません。", kTitle);
    SetFocus(text1_);
    return;
  }
  SetWindowTextW(text2_, wideText(correctedSizeText(windowText(text2_))).c_str());
  try {
    saveEditor(folder_, windowText(text1_), windowText(text2_), selectedOption(),
               SendMessageW(check1_, BM_GETCHECK, 0, 0) == BST_CHECKED, {windowText(text3_), windowText(text4_), windowText(text5_)});
  } catch (const Failure& failure) {
    platform_.messageBox(failureReport(failure), kTitle);
    failed_ = true;
  }
  close();
}

void SettingsWindowWin32::close() { DestroyWindow(window_); }

}  // namespace harvalo
