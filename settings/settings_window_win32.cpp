// The settings window Form3 on the Win32 API (see settings_window_win32.h). Places and sizes are in
// twips, 15 to a pixel at 96 dots per inch.
#include "settings_window_win32.h"

#include <algorithm>

#include "file.h"
#include "win32_platform.h"
#include "win32_text.h"

namespace harvalo {

namespace {

// Creates the layout's controls as Win32 child windows and finds them again by ids worked out from
// the enum, without keeping their handles. One static procedure receives the window's messages,
// looks up the owning object and passes commands to the form or the folder list. The rows of the
// drive and folder lists have vectors beside them with the text or full path at the same index, so
// a row and its element must be added together. Opening a folder refills the folder list and
// writes the path box.
constexpr const wchar_t* kClassName = L"HarvaloForm3";
// A control's id is this number plus its position in the enum: kLabel1 has 101, kText1 102 and
// kCheck1 118. The range must stay clear of IDOK, which command takes as the Enter key.
constexpr int kFirstId = 101;

// What create needs for a control besides its place and text. The child and visible styles are
// added there.
struct Kind {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
};

// The Win32 control of each control of the layout. The option buttons are one group, and the box
// of today's kinds a group of its own after them, so the Tab key reaches it from them.
Kind kindOf(SettingsControl control) {
  switch (control) {
    case SettingsControl::kText1:
      return {L"EDIT", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case SettingsControl::kText2:
    case SettingsControl::kText3:
    case SettingsControl::kText4:
    case SettingsControl::kText5:
      return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case SettingsControl::kDrive1:
      return {L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
    case SettingsControl::kDir1:
      // Without LBS_NOTIFY the list would not report the clicks and double clicks that command
      // handles. LBS_NOINTEGRALHEIGHT keeps the layout's height instead of cutting it to whole
      // rows.
      return {L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE};
    case SettingsControl::kCommand1:
    case SettingsControl::kCommand2:
      return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
    case SettingsControl::kOption1:
      return {L"BUTTON", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0};
    case SettingsControl::kOption2:
    case SettingsControl::kOption3:
      // Without WS_GROUP these two stay in the group that Option1 opens, so choosing one clears
      // the others.
      return {L"BUTTON", BS_AUTORADIOBUTTON, 0};
    case SettingsControl::kCheck1:
      return {L"BUTTON", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0};
    case SettingsControl::kLabel4:  // the caution, wrapped the Japanese way
      // SS_OWNERDRAW has the parent draw the text, when procedure gets WM_DRAWITEM.
      return {L"STATIC", SS_OWNERDRAW, 0};
    default:
      return {L"STATIC", SS_LEFT, 0};
  }
}

// The constructor uses this to create the labels apart from the Tab order. The caution counts as a
// label too, as its class is also STATIC.
bool isLabel(SettingsControl control) { return std::wstring(kindOf(control).windowClass) == L"STATIC"; }

int idOf(SettingsControl control) { return kFirstId + static_cast<int>(control); }

HWND create(HWND window, SettingsControl control) {
  const ControlPlace& place = placeOf(control);
  const Kind kind = kindOf(control);
  const std::u16string text = place.text != nullptr ? place.text : u"";
  // Made without a size, because placeInTwips needs the handle. For a child window the menu
  // argument carries the id that GetDlgItem looks for.
  HWND made = CreateWindowExW(kind.exStyle, kind.windowClass, wideText(text).c_str(), WS_CHILD | WS_VISIBLE | kind.style,
                              0, 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(idOf(control))),
                              GetModuleHandleW(nullptr), nullptr);
  // The drive list's height includes its opened list.
  const int height = control == SettingsControl::kDrive1 ? 2400 : place.height;
  placeInTwips(made, place.left, place.top, place.width, height);
  if (std::wstring(kind.windowClass) == L"EDIT") SendMessageW(made, EM_SETLIMITTEXT, 0, 0);  // long lines stay whole
  return made;
}

}  // namespace

// "Text1" gives 102. A name the layout does not have gives 0, which is no control's id.
int SettingsWindowWin32::controlId(const char* name) {
  for (const ControlPlace& place : kSettingsLayout) {
    if (std::string(place.name) == name) return idOf(place.control);
  }
  return 0;
}

// folder_ must be initialised before form_, which takes `folders` by move. Members are initialised
// in the order the class declares them, whatever the order written here.
SettingsWindowWin32::SettingsWindowWin32(ProgramFolders folders, Platform& platform)
    : folder_(folders.data), form_(std::move(folders), *this, platform) {
  window_ = createProgramWindow(kClassName, kSettingsTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                &SettingsWindowWin32::procedure, this);
  sizeClientInTwips(window_, kSettingsWidth, kSettingsHeight);
  // Labels first; then the controls in the order of the Tab key, which is the order of creation.
  for (const ControlPlace& place : kSettingsLayout) {
    if (isLabel(place.control)) create(window_, place.control);
  }
  for (SettingsControl control : kSettingsTabOrder) create(window_, control);
  useFont(window_, japaneseUiFont(window_));
  // Needs Drive1 to exist, as the entries are sent to it.
  fillDrives();
}

HWND SettingsWindowWin32::item(SettingsControl control) const { return GetDlgItem(window_, idOf(control)); }

LRESULT CALLBACK SettingsWindowWin32::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = static_cast<SettingsWindowWin32*>(windowOwner(window, message, l));
  // Messages that arrive while no owner is known get the default handling.
  if (self != nullptr) {
    switch (message) {
      case WM_COMMAND:
        self->command(LOWORD(w), HIWORD(w));
        return 0;
      case WM_DRAWITEM:
        // Label4 is the one owner-drawn control, so the message needs no check of its sender.
        drawWrappedLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
        return TRUE;
      case WM_CLOSE:  // the close box closes without saving, like Command1
        self->closeWindow();
        return 0;
      case WM_DESTROY:
        // The window's destruction ends the message loop, also when the form closes the window
        // after a failed load. The quit code is 1 once a failure was reported.
        PostQuitMessage(self->failed() ? 1 : 0);
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, w, l);
}

// The low word of the message's parameter names the control and the high word the event;
// combinations not listed here are ignored.
void SettingsWindowWin32::command(int id, int code) {
  if (id == idOf(SettingsControl::kCommand2)) {
    if (code == BN_CLICKED) form_.saveAndClose();
  } else if (id == idOf(SettingsControl::kCommand1)) {
    if (code == BN_CLICKED) closeWindow();
  } else if (id == idOf(SettingsControl::kDrive1)) {
    if (code == CBN_SELCHANGE) {
      const LRESULT index = SendMessageW(item(SettingsControl::kDrive1), CB_GETCURSEL, 0, 0);
      // The index is -1 when nothing is selected, so the sign is tested before the cast. The combo
      // box has no sort style, so its rows keep the order of drives_.
      if (index >= 0 && static_cast<size_t>(index) < drives_.size()) setFolder(drives_[static_cast<size_t>(index)]);
    }
  } else if (id == idOf(SettingsControl::kDir1)) {
    if (code == LBN_DBLCLK) openSelectedFolder();
    if (code == LBN_SELCHANGE) showFolderPath();  // a click only highlights
  } else if (id == IDOK) {  // Enter: in the folder list it opens the highlighted folder
    // Enter in another control does nothing here, so it neither saves nor moves the lists.
    if (GetFocus() == item(SettingsControl::kDir1)) openSelectedFolder();
  }
}

void SettingsWindowWin32::fillDrives() {
  wchar_t buffer[512] = {};
  const DWORD length = GetLogicalDriveStringsW(511, buffer);
  // The buffer holds strings that each end in a null, with one more null after the last. From
  // "C:\" the step is 3 + 1 = 4 characters to the next drive. The buffer starts zeroed, so if
  // nothing was written the loop ends at once.
  for (const wchar_t* drive = buffer; drive < buffer + length && *drive != L'\0'; drive += wcslen(drive) + 1) {
    drives_.emplace_back(drive);
    SendMessageW(item(SettingsControl::kDrive1), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive));
  }
}

void SettingsWindowWin32::selectDriveFor(const std::wstring& path) {
  HWND drive1 = item(SettingsControl::kDrive1);
  // The first three characters are the root: "c:\data" gives "c:\", which the next line turns into
  // "C:\".
  std::wstring root = path.size() >= 3 ? path.substr(0, 3) : path;
  if (root.size() == 3 && root[1] == L':') root[0] = static_cast<wchar_t>(towupper(root[0]));
  auto found = std::find_if(drives_.begin(), drives_.end(), [&](const std::wstring& d) { return _wcsicmp(d.c_str(), root.c_str()) == 0; });
  // A root that is not in the list gets a row of its own, so that there is one to select. The next
  // call finds it and adds no second one.
  if (found == drives_.end()) {
    drives_.push_back(root);
    SendMessageW(drive1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(root.c_str()));
    // push_back may move the vector's storage, so the old iterator cannot be used.
    found = drives_.end() - 1;
  }
  // Selecting from code sends no CBN_SELCHANGE, so command does not run and the folder list stays
  // where it is.
  SendMessageW(drive1, CB_SETCURSEL, static_cast<WPARAM>(found - drives_.begin()), 0);
}

void SettingsWindowWin32::setFolder(const std::wstring& path) {
  // `path` may be an element of listedFolders_, passed by openSelectedFolder, so it must not be
  // read after that vector is cleared below.
  const std::u16string asText(path.begin(), path.end());
  const std::wstring folder = widePath(nearestExistingFolder(asText, folder_));
  // Opening the current folder again changes nothing, not even text typed into the path box.
  if (folder == currentFolder_) return;
  currentFolder_ = folder;
  HWND dir1 = item(SettingsControl::kDir1);
  SendMessageW(dir1, LB_RESETCONTENT, 0, 0);
  listedFolders_.clear();
  std::vector<std::wstring> chain;
  // Walks up until a folder is its own parent, which is the root. Inserting at the front turns the
  // order round: "C:\a\b" gives "C:\", "C:\a", "C:\a\b".
  for (std::string p = utf8Path(folder);; p = parentFolder(p)) {
    chain.insert(chain.begin(), widePath(p));
    if (parentFolder(p) == p) break;
  }
  size_t depth = 0;
  for (const std::wstring& p : chain) {
    // The root is shown whole and a deeper folder by its last part, with two spaces for each
    // level: "a" gets two and "b" four in "C:\a\b".
    const std::wstring name = depth == 0 ? p : p.substr(p.find_last_of(L'\\') + 1);
    SendMessageW(dir1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::wstring(depth * 2, L' ') + name).c_str()));
    listedFolders_.push_back(p);
    ++depth;
  }
  // The current folder is the last row so far, so its index is taken before the subfolders are
  // added: 3 - 1 = 2 for "C:\a\b".
  const LRESULT current = static_cast<LRESULT>(listedFolders_.size()) - 1;
  std::vector<std::wstring> children;
  WIN32_FIND_DATAW found;
  // A drive's root already ends in a backslash and other folders do not: "C:\*", but "C:\a\*".
  const std::wstring pattern = folder + (folder.back() == L'\\' ? L"*" : L"\\*");
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  // A folder that cannot be searched is still shown as current, with no subfolders under it.
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") children.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // Compares character codes, so "Z" comes before "a".
  std::sort(children.begin(), children.end());
  for (const std::wstring& child : children) {
    // depth now equals the length of the chain, which puts the subfolders one level below the
    // current folder: six spaces under "C:\a\b".
    SendMessageW(dir1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::wstring(depth * 2, L' ') + child).c_str()));
    listedFolders_.push_back(folder + (folder.back() == L'\\' ? L"" : L"\\") + child);
  }
  SendMessageW(dir1, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
  // LB_SETCURSEL sends no notification, so the path box is written here.
  showFolderPath();
}

void SettingsWindowWin32::openSelectedFolder() {
  const LRESULT index = SendMessageW(item(SettingsControl::kDir1), LB_GETCURSEL, 0, 0);
  if (index >= 0 && static_cast<size_t>(index) < listedFolders_.size()) setFolder(listedFolders_[static_cast<size_t>(index)]);
}

void SettingsWindowWin32::showFolderPath() {
  HWND text1 = item(SettingsControl::kText1);
  // Shows the current folder, not the highlighted row, and replaces what was typed.
  SetWindowTextW(text1, currentFolder_.c_str());
  RedrawWindow(text1, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

bool SettingsWindowWin32::load() {
  ShowWindow(window_, SW_SHOWNORMAL);
  // Paints the window before the form reads the files and perhaps shows a message.
  UpdateWindow(window_);
  return form_.load();
}

std::u16string SettingsWindowWin32::pathBox() const { return windowText(item(SettingsControl::kText1)); }
void SettingsWindowWin32::setPathBox(const std::u16string& text) {
  SetWindowTextW(item(SettingsControl::kText1), wideText(text).c_str());
}
void SettingsWindowWin32::focusPathBox() { SetFocus(item(SettingsControl::kText1)); }
std::u16string SettingsWindowWin32::sizeBox() const { return windowText(item(SettingsControl::kText2)); }
void SettingsWindowWin32::setSizeBox(const std::u16string& text) {
  SetWindowTextW(item(SettingsControl::kText2), wideText(text).c_str());
}

std::array<std::u16string, 3> SettingsWindowWin32::reservationBoxes() const {
  return {windowText(item(SettingsControl::kText3)), windowText(item(SettingsControl::kText4)),
          windowText(item(SettingsControl::kText5))};
}

void SettingsWindowWin32::setReservationBoxes(const std::array<std::u16string, 3>& texts) {
  const SettingsControl boxes[] = {SettingsControl::kText3, SettingsControl::kText4, SettingsControl::kText5};
  for (size_t i = 0; i < 3; ++i) SetWindowTextW(item(boxes[i]), wideText(texts[i]).c_str());
}

namespace {
// The position in this array is the option number, 0 to 2.
constexpr SettingsControl kOptions[] = {SettingsControl::kOption1, SettingsControl::kOption2, SettingsControl::kOption3};
}  // namespace

std::optional<int> SettingsWindowWin32::selectedOption() const {
  for (int i = 0; i < 3; ++i) {
    if (SendMessageW(item(kOptions[i]), BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
  }
  return std::nullopt;
}

void SettingsWindowWin32::selectOption(std::optional<int> option) {
  // BM_SETCHECK does not clear the group's other buttons, so this counts on none being checked
  // yet, as at the load.
  if (option) SendMessageW(item(kOptions[*option]), BM_SETCHECK, BST_CHECKED, 0);
}

bool SettingsWindowWin32::todaysKindsTicked() const {
  return SendMessageW(item(SettingsControl::kCheck1), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SettingsWindowWin32::tickTodaysKinds(bool ticked) {
  SendMessageW(item(SettingsControl::kCheck1), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void SettingsWindowWin32::showFolder(const std::string& folder) {
  selectDriveFor(widePath(folder));
  // The drive's selection does not move the folder list, so it is moved here. This can write the
  // path box, which the form's load sets afterwards.
  setFolder(widePath(folder));
}

std::u16string SettingsWindowWin32::folderListPath() const {
  // wchar_t has 16 bits on Windows, so the units are copied one for one.
  return std::u16string(currentFolder_.begin(), currentFolder_.end());
}

// WM_DESTROY is handled before this call returns, and the controls are gone after it, so the boxes
// must be read earlier.
void SettingsWindowWin32::closeWindow() { DestroyWindow(window_); }

}  // namespace harvalo
