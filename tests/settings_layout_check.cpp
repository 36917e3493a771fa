// The settings window's layout check (see settings_layout_check.h). The places are written here
// once more, apart from the windows' own table, so that a wrong place in that table is caught.
#include "settings_layout_check.h"

#include "cp932.h"

namespace harvalo::testing {
namespace {

struct Expected {
  const char* name;
  int left, top, width, height;
  const char16_t* caption;  // nullptr: not checked (boxes, lists)
};

constexpr Expected kPlaces[] = {
    {"Label1", 120, 120, 2535, 255, u"ダウンロードフォルダーの設定"},
    {"Text1", 120, 360, 4335, 270, nullptr},
    {"Drive1", 120, 720, 3015, -1, nullptr},  // its height is the toolkit's (the opened list's on Win32)
    {"Dir1", 120, 1080, 3015, 1560, nullptr},
    {"Label6", 4920, 120, 1095, 255, u"10 ～ 150"},
    {"Text2", 4920, 360, 495, 270, nullptr},
    {"Label2", 5520, 405, 2175, 255, u"Kb 以下のファイルはすてる"},
    {"Label3", 3360, 840, 3015, 255, u"次回起動時調査予約 URL (http://～)"},
    {"Text3", 3360, 1080, 4335, 270, nullptr},
    {"Text4", 3360, 1440, 4335, 270, nullptr},
    {"Text5", 3360, 1800, 4335, 270, nullptr},
    {"Command2", 3360, 2160, 2055, 495, u"設定保存して閉じる"},
    {"Command1", 5640, 2160, 2055, 495, u"保存しないで閉じる"},
    {"Label4", 120, 2760, 7335, 375,
     u"( 注意 ) Harvaloは、終了して設定して下さい。起動した状態だと予期せぬエラーが発生します。"
     u"\u3000\u3000\u3000     設定を終了してからHarvaloを再起動して下さい！！！"},
    {"Option1", 3480, 3240, 1095, 255, u"全ファイル"},
    {"Option2", 4920, 3120, 1335, 495, u"動画はすてる"},
    {"Option3", 6360, 3120, 1455, 495, u"画像はすてる"},
    {"Check1", 120, 3660, 7575, 255, u"今のウェブに合わせて集める（.mp4 .webp、ページ内の画像と動画）"},
};

// The option buttons are one stop or three, as the toolkit has it: "Option" stands for them.
const std::vector<std::string> kTabOrder = {"Text1", "Drive1", "Dir1",   "Command1", "Command2", "Text2",
                                            "Text3", "Text4",  "Text5", "Option",   "Check1",   "Text1"};

}  // namespace

std::vector<std::string> settingsLayoutProblems(const SettingsWindowProbe& window) {
  std::vector<std::string> problems;
  const PixelRect client = window.clientArea();
  if (client.width != window.pixels(7845) || client.height != window.pixels(4035)) {
    problems.push_back("the client area is " + std::to_string(client.width) + " x " + std::to_string(client.height));
  }
  for (const Expected& e : kPlaces) {
    const std::optional<PixelRect> place = window.place(e.name);
    if (!place) {
      problems.push_back(std::string(e.name) + " is missing");
      continue;
    }
    const bool at = place->left == window.pixels(e.left) && place->top == window.pixels(e.top) &&
                    place->width == window.pixels(e.width) && (e.height < 0 || place->height == window.pixels(e.height));
    if (!at) {
      problems.push_back(std::string(e.name) + " is at " + std::to_string(place->left) + ", " + std::to_string(place->top) +
                         ", " + std::to_string(place->width) + " x " + std::to_string(place->height));
    }
    if (e.caption != nullptr && window.caption(e.name) != e.caption) {
      problems.push_back(std::string(e.name) + " says \"" + toUtf8(window.caption(e.name)) + "\"");
    }
  }
  std::vector<std::string> visited = {"Text1"};
  for (const std::string& name : window.tabOrder()) {
    const std::string stop = name.rfind("Option", 0) == 0 ? "Option" : name;
    if (stop != visited.back() || stop != "Option") visited.push_back(stop);
  }
  if (visited != kTabOrder) {
    std::string order;
    for (const std::string& name : visited) order += " " + name;
    problems.push_back("the Tab key visits" + order);
  }
  return problems;
}

}  // namespace harvalo::testing
