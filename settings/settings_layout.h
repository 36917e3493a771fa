// The settings window Form3's layout, the same on every toolkit: the client area and each
// control's place in twips (a twip is 1/1440 inch; 15 twips are one pixel at 96 dots per inch),
// its window name and text, and the order of the Tab key. Both windows are built from this table,
// and one layout test holds both to it.
#pragma once

#include <array>

namespace harvalo {

// The caution text under the buttons: the crawler is to be ended while the settings change.
inline constexpr const char16_t* kCautionText =
    u"( 注意 ) Harvaloは、終了して設定して下さい。起動した状態だと予期せぬエラーが発生します。　　　     "
    u"設定を終了してからHarvaloを再起動して下さい！！！";
// The caption of the box that chooses today's web: today's kinds of video and image, the pictures
// and videos the pages show, and links read as a browser reads them.
inline constexpr const char16_t* kTodaysKindsCaption = u"今のウェブに合わせて集める（.mp4 .webp、ページ内の画像と動画）";

enum class SettingsControl {
  kLabel1, kText1, kDrive1, kDir1, kLabel6, kText2, kLabel2, kLabel3, kText3, kText4, kText5,
  kCommand2, kCommand1, kLabel4, kOption1, kOption2, kOption3, kCheck1,
};

struct ControlPlace {
  SettingsControl control;
  const char* name;        // the window name: the objectName on Qt
  const char16_t* text;    // the caption; nullptr for a box or list
  int left, top, width, height;
};

inline constexpr const char16_t* kSettingsTitle = u"Harvalo環境設定";
// The client area. The window of old was 3630 twips high; the row of today's web below the option
// buttons, across the window, makes it 4035.
inline constexpr int kSettingsWidth = 7845;
inline constexpr int kSettingsHeight = 4035;

inline constexpr std::array<ControlPlace, 18> kSettingsLayout = {{
    {SettingsControl::kLabel1, "Label1", u"ダウンロードフォルダーの設定", 120, 120, 2535, 255},
    {SettingsControl::kText1, "Text1", nullptr, 120, 360, 4335, 270},
    {SettingsControl::kDrive1, "Drive1", nullptr, 120, 720, 3015, 300},
    {SettingsControl::kDir1, "Dir1", nullptr, 120, 1080, 3015, 1560},
    {SettingsControl::kLabel6, "Label6", u"10 ～ 150", 4920, 120, 1095, 255},
    {SettingsControl::kText2, "Text2", nullptr, 4920, 360, 495, 270},
    {SettingsControl::kLabel2, "Label2", u"Kb 以下のファイルはすてる", 5520, 405, 2175, 255},
    {SettingsControl::kLabel3, "Label3", u"次回起動時調査予約 URL (http://～)", 3360, 840, 3015, 255},
    {SettingsControl::kText3, "Text3", nullptr, 3360, 1080, 4335, 270},
    {SettingsControl::kText4, "Text4", nullptr, 3360, 1440, 4335, 270},
    {SettingsControl::kText5, "Text5", nullptr, 3360, 1800, 4335, 270},
    {SettingsControl::kCommand2, "Command2", u"設定保存して閉じる", 3360, 2160, 2055, 495},
    {SettingsControl::kCommand1, "Command1", u"保存しないで閉じる", 5640, 2160, 2055, 495},
    {SettingsControl::kLabel4, "Label4", kCautionText, 120, 2760, 7335, 375},
    {SettingsControl::kOption1, "Option1", u"全ファイル", 3480, 3240, 1095, 255},
    {SettingsControl::kOption2, "Option2", u"動画はすてる", 4920, 3120, 1335, 495},
    {SettingsControl::kOption3, "Option3", u"画像はすてる", 6360, 3120, 1455, 495},
    {SettingsControl::kCheck1, "Check1", kTodaysKindsCaption, 120, 3660, 7575, 255},
}};

// The order of the Tab key.
inline constexpr std::array<SettingsControl, 13> kSettingsTabOrder = {
    SettingsControl::kText1,   SettingsControl::kDrive1,  SettingsControl::kDir1,    SettingsControl::kCommand1,
    SettingsControl::kCommand2, SettingsControl::kText2,  SettingsControl::kText3,   SettingsControl::kText4,
    SettingsControl::kText5,   SettingsControl::kOption1, SettingsControl::kOption2, SettingsControl::kOption3,
    SettingsControl::kCheck1,
};

constexpr const ControlPlace& placeOf(SettingsControl control) {
  for (const ControlPlace& place : kSettingsLayout) {
    if (place.control == control) return place;
  }
  return kSettingsLayout[0];
}

}  // namespace harvalo
