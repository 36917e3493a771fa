// What the settings editor's flow needs of its window Form3, on every toolkit: the boxes, the
// option buttons and the box of today's kinds, the drive and folder lists, and closing. The Qt and
// the Win32 window implement it; tests script it.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace harvalo {

class SettingsView {
 public:
  virtual ~SettingsView() = default;
  // Text1, the path box.
  virtual std::u16string pathBox() const = 0;
  virtual void setPathBox(const std::u16string& text) = 0;
  virtual void focusPathBox() = 0;
  // Text2, the size box.
  virtual std::u16string sizeBox() const = 0;
  virtual void setSizeBox(const std::u16string& text) = 0;
  // Text3 to Text5, the reservation boxes.
  virtual std::array<std::u16string, 3> reservationBoxes() const = 0;
  virtual void setReservationBoxes(const std::array<std::u16string, 3>& texts) = 0;
  // Option1 to Option3: 0, 1 or 2, or none selected.
  virtual std::optional<int> selectedOption() const = 0;
  virtual void selectOption(std::optional<int> option) = 0;
  // Check1, today's kinds of video and image.
  virtual bool todaysKindsTicked() const = 0;
  virtual void tickTodaysKinds(bool ticked) = 0;
  // Drive1 and Dir1 moved to `folder`, an existing folder (path box untouched).
  virtual void showFolder(const std::string& folder) = 0;
  // Dir1's current folder, as the folder list gives it.
  virtual std::u16string folderListPath() const = 0;
  // The window closes; the program ends.
  virtual void closeWindow() = 0;
};

}  // namespace harvalo
