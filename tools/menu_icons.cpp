// harvalo_menu_icons: draws the suite's icon for the desktop's menus, panels and docks at the
// hicolor theme's sizes and as a scalable picture, from the icon the Windows programs carry (32 by
// 32 pixels, drawn pixel by pixel on the grey of a Windows dialog).
//
// usage: harvalo_menu_icons ICON.ico OUTPUT_FOLDER
// writes OUTPUT_FOLDER/NxN/apps/harvalo.png for N = 16, 24, 32, 48, 64, 128, 256, and
// OUTPUT_FOLDER/scalable/apps/harvalo.svg.
//
// The grey around the picture (the colour of its corner, and every pixel of it that reaches the
// edge) is transparent: on a dark panel the icon is the picture, not a grey square. A size that
// is a whole multiple of the drawing repeats each pixel (the edges stay sharp); any other size is
// drawn so from the next larger multiple and then scaled down smoothly. The scalable picture is the
// drawing's pixels as squares, which any size draws sharp.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// The background: the corner's colour, from every edge inward as far as it reaches, made clear.
void clearTheBackground(QImage& drawing) {
  const QRgb grey = drawing.pixel(0, 0);
  std::vector<std::pair<int, int>> todo;
  for (int i = 0; i < drawing.width(); ++i) todo.insert(todo.end(), {{i, 0}, {i, drawing.height() - 1}});
  for (int j = 0; j < drawing.height(); ++j) todo.insert(todo.end(), {{0, j}, {drawing.width() - 1, j}});
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (x < 0 || y < 0 || x >= drawing.width() || y >= drawing.height() || drawing.pixel(x, y) != grey) continue;
    drawing.setPixel(x, y, qRgba(0, 0, 0, 0));
    todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
}

// The drawing as an SVG picture of its pixels: each row's runs of one colour as one rectangle.
QByteArray scalablePicture(const QImage& drawing) {
  QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                                  "shape-rendering=\"crispEdges\">\n")
                       .arg(drawing.width())
                       .arg(drawing.height())
                       .toUtf8();
  for (int y = 0; y < drawing.height(); ++y) {
    for (int x = 0; x < drawing.width();) {
      const QRgb colour = drawing.pixel(x, y);
      int end = x + 1;
      while (end < drawing.width() && drawing.pixel(end, y) == colour) ++end;
      if (qAlpha(colour) != 0) {
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"#%4\"/>\n")
                   .arg(x)
                   .arg(y)
                   .arg(end - x)
                   .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                   .toUtf8();
      }
      x = end;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace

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
  clearTheBackground(drawing);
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
  QFile scalable(output.filePath(QStringLiteral("scalable/apps/harvalo.svg")));
  if (!output.mkpath(QStringLiteral("scalable/apps")) || !scalable.open(QIODevice::WriteOnly) ||
      scalable.write(scalablePicture(drawing)) < 0 || !scalable.flush()) {
    std::fprintf(stderr, "cannot write the scalable icon in %s\n", argv[2]);
    return 1;
  }
  return 0;
}
