// The crawler's window Form1: the address box, the kept-file counter and the stop button.
#pragma once

#include <QWidget>
#include <functional>

#include "crawler_view.h"
#include "qt_platform.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace harvalo {

class CrawlerWindow : public QWidget, public CrawlerView {
 public:
  CrawlerWindow();

  // What a click on the stop button does, and what closing the window does (close the files and
  // end the process).
  std::function<void()> onStop;
  std::function<void()> onClose;

  void showWindow() override;
  std::u16string addressText() const override;
  void setAddressText(const std::u16string& text) override;
  void repaintAddress() override;
  bool addressEdited() const override { return edited_; }
  void addressTaken() override { edited_ = false; }
  void setCounterText(const std::u16string& text) override;
  void setAddressTip(const std::u16string& tip) override;
  void disableStopButton() override;
  void closeWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  static constexpr int kWholeText = 1 << 30;  // text boxes keep text of any length whole
  QLineEdit* text1_;
  QLabel* label1_;
  QPushButton* command2_;
  RepaintPacer pacer_;
  bool edited_ = false;
};

}  // namespace harvalo
