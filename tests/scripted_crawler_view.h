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
  bool closed = false;
  int addressRepaints = 0;
  std::vector<std::u16string> addressHistory;  // every text the engine put in the box
  std::vector<std::u16string> counterHistory;

  std::u16string addressText() const override { return address; }
  void setAddressText(const std::u16string& text) override {
    address = text;
    addressHistory.push_back(text);
  }
  void repaintAddress() override { ++addressRepaints; }
  void setCounterText(const std::u16string& text) override {
    counter = text;
    counterHistory.push_back(text);
  }
  void disableStopButton() override { stopEnabled = false; }
  void closeWindow() override { closed = true; }
};

}  // namespace harvalo::testing
