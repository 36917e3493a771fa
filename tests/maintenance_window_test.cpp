// The maintenance programs' window: caption, size, the 16-colour icon in Picture1 and as the
// window's icon, and a close that waits for the work.
#include "maintenance_window.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "qt_platform.h"

namespace harvalo {
namespace {

TEST(MaintenanceWindowTest, WindowAndIcon) {
  MaintenanceWindow window(QStringLiteral("初起動"));
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("初起動"));
  EXPECT_EQ(window.size(), QSize(twipsToPixels(&window, 1110), twipsToPixels(&window, 960)));
  auto* picture = window.findChild<QLabel*>(QStringLiteral("Picture1"));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(window.rect().contains(picture->geometry()));
  QImage icon = maintenanceIcon();
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_LE(icon.colorCount(), 16);
  EXPECT_FALSE(window.windowIcon().isNull());
  // More than a blank: the picture uses several colours.
  QSet<QRgb> used;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) used.insert(icon.pixel(x, y));
  EXPECT_GE(used.size(), 5);
}

TEST(MaintenanceWindowTest, ClosingWaitsForTheWork) {
  MaintenanceWindow window(QStringLiteral("データの整理"));
  window.show();
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  window.finish();
  EXPECT_TRUE(window.close());
}

}  // namespace
}  // namespace harvalo
