// harvalo_menu_icons: draws the suite's icon for the desktop's menus at the hicolor theme's sizes,
// from the icon the Windows programs carry (32 by 32 pixels, drawn pixel by pixel).
//
// usage: harvalo_menu_icons ICON.ico OUTPUT_FOLDER
// writes OUTPUT_FOLDER/NxN/apps/harvalo.png for N = 16, 24, 32, 48, 64, 128, 256.
//
// A size that is a whole multiple of the drawing repeats each pixel (the edges stay sharp); any
// other size is drawn so from the next larger multiple and then scaled down smoothly.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: harvalo_menu_icons ICON.ico OUTPUT_FOLDER\n");
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  QImage drawing;
  // The largest picture of the icon file.
  for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
    reader.jumpToImage(i);
    QImage picture = reader.read();
    if (!picture.isNull() && picture.width() > drawing.width()) drawing = picture;
  }
  if (drawing.isNull()) {
    std::fprintf(stderr, "cannot read the icon %s: %s\n", argv[1], qPrintable(reader.errorString()));
    return 1;
  }
  drawing = drawing.convertToFormat(QImage::Format_ARGB32);
  const int side = drawing.width();
  const QDir output(QString::fromLocal8Bit(argv[2]));
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const int whole = ((size + side - 1) / side) * side;
    QImage icon = drawing.scaled(whole, whole, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (whole != size) icon = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    if (!output.mkpath(folder) || !icon.save(output.filePath(folder + QStringLiteral("/harvalo.png")), "PNG")) {
      std::fprintf(stderr, "cannot write the icon of %d pixels in %s\n", size, argv[2]);
      return 1;
    }
  }
  return 0;
}
