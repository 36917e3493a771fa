// What the crawler's engine needs of its window Form1: showing it, the address box Text1, the
// counter label Label1, the stop button Command2, and closing. The Qt and Win32 windows implement
// it; tests script it.
#pragma once

#include <string>

namespace harvalo {

class CrawlerView {
 public:
  virtual ~CrawlerView() = default;
  // The window appears on the screen and is drawn. Until then nothing of it is seen.
  virtual void showWindow() = 0;
  // Text1: "http://" when idle, the address being fetched, or an address for the next iteration.
  virtual std::u16string addressText() const = 0;
  virtual void setAddressText(const std::u16string& text) = 0;
  // Draws the address box at once, without waiting for an event.
  virtual void repaintAddress() = 0;
  // The user has changed the box's text (typed, pasted, cut, undone) since the crawl last took it;
  // the crawl's own setAddressText is no edit. `addressTaken` says the crawl has taken the text.
  virtual bool addressEdited() const = 0;
  virtual void addressTaken() = 0;
  // Label1.
  virtual void setCounterText(const std::u16string& text) = 0;
  // The tip the address box shows under the mouse: how a long download comes (empty: none).
  virtual void setAddressTip(const std::u16string& tip) = 0;
  // Command2 takes no further clicks, and says that the crawl is stopping (kStoppingCaption).
  virtual void disableStopButton() = 0;
  // The window disappears. Closing the window ends the process.
  virtual void closeWindow() = 0;
};

}  // namespace harvalo
