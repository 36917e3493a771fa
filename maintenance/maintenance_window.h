// The window Form2 of sinki ("初起動") and seiri ("データの整理"): only the picture box Picture1
// with the programs' 32 × 32 icon, which is also the window's icon. It offers no command and only
// shows that the program is at work; closing it while the work runs does nothing.
#pragma once

#include <QWidget>

#include "qt_platform.h"

class QImage;

namespace harvalo {

class MaintenanceWindow : public QWidget {
 public:
  explicit MaintenanceWindow(const QString& caption);
  // The work is over: the window may close.
  void finish();
  // Draws the window at once (at most as often as a screen shows it).
  void repaintNow() { pacer_.repaint(this); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool finished_ = false;
  RepaintPacer pacer_;
};

// The programs' icon: 32 × 32 pixels in 16 colours.
QImage maintenanceIcon();

}  // namespace harvalo
