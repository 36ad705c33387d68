// Writes the program's icon for the desktop's icon theme, from the same drawing its windows show:
//
//   render_icons FOLDER ICON NAME
//
// makes FOLDER/hicolor/<n>x<n>/apps/NAME.png for the theme's usual sizes and
// FOLDER/hicolor/scalable/apps/NAME.svg, from the host's icon ICON ("MAINICON").
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <filesystem>
#include <iostream>
#include <string>

#include "host/win/gui/icons.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The SVG is sized to this unit and its view box matches, so the vector file keeps the drawing's
// own coordinates.
constexpr int kGrid = 32;  // the drawing's own unit square

// Always answers false, so callers can write `return Fail(...)` or `ok || Fail(...)` and still
// yield a failure.
bool Fail(const std::string& message) {
  std::cerr << "render_icons: " << message << '\n';
  return false;
}

bool WritePng(const std::filesystem::path& folder, const char* icon, const std::string& name, int size) {
  const std::filesystem::path dir = folder / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
  std::filesystem::create_directories(dir);
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // An unknown icon leaves the image unsaved; the painter ends when it is destroyed on return.
  if (!win::host::PaintIcon(icon, painter, size)) return Fail(std::string("no icon ") + icon);
  painter.end();
  const std::filesystem::path file = dir / (name + ".png");
  // The || only reports an unwritable path; the result stays false.
  return image.save(QString::fromStdString(file.string()), "PNG") || Fail("cannot write " + file.string());
}

bool WriteSvg(const std::filesystem::path& folder, const char* icon, const std::string& name) {
  const std::filesystem::path dir = folder / "hicolor" / "scalable" / "apps";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / (name + ".svg");
  QSvgGenerator svg;
  svg.setFileName(QString::fromStdString(file.string()));
  svg.setSize(QSize(kGrid, kGrid));
  svg.setViewBox(QRect(0, 0, kGrid, kGrid));
  svg.setTitle(QString::fromStdString(name));
  QPainter painter;
  // begin answers false when painting onto the generator cannot start, and the file name is then
  // reported.
  if (!painter.begin(&svg)) return Fail("cannot write " + file.string());
  const bool painted = win::host::PaintIcon(icon, painter, kGrid);
  painter.end();
  return painted || Fail(std::string("no icon ") + icon);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: render_icons FOLDER ICON NAME\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  bool ok = WriteSvg(folder, argv[2], argv[3]);
  // Putting the call before `&& ok` writes every size even after a failure, while any failure
  // still makes the exit status 1: a missing icon, for example, fails the SVG and all eight PNGs.
  for (int size : kSizes) ok = WritePng(folder, argv[2], argv[3], size) && ok;
  return ok ? 0 : 1;
}
