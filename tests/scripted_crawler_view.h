// A scripted crawler window for engine tests: it holds the address box, the counter and the stop
// button as plain values and records what the engine did to them.
#pragma once

#include <string>
#include <vector>

#include "crawler_view.h"

namespace harvalo::testing {

class ScriptedCrawlerView : public CrawlerView {
 public:
  std::u16string address;
  std::u16string counter;
  bool stopEnabled = true;
  bool shown = false;
  bool closed = false;
  bool edited = false;  // set by `type`, as a user's typing sets it
  int addressRepaints = 0;
  std::vector<std::u16string> addressHistory;  // every text the engine put in the box
  std::vector<std::u16string> counterHistory;
  std::vector<std::u16string> tipHistory;  // every tip the engine gave the box

  // The user types `text` into the box in place of what it showed.
  void type(const std::u16string& text) {
    address = text;
    edited = true;
  }

  void showWindow() override { shown = true; }
  std::u16string addressText() const override { return address; }
  void setAddressText(const std::u16string& text) override {
    address = text;
    addressHistory.push_back(text);
  }
  void repaintAddress() override { ++addressRepaints; }
  bool addressEdited() const override { return edited; }
  void addressTaken() override { edited = false; }
  void setCounterText(const std::u16string& text) override {
    counter = text;
    counterHistory.push_back(text);
  }
  void setAddressTip(const std::u16string& tip) override { tipHistory.push_back(tip); }
  void disableStopButton() override { stopEnabled = false; }
  void closeWindow() override { closed = true; }
};

}  // namespace harvalo::testing
