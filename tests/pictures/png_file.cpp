/*
 * Turns a Picture into a PNG and back through QImage, with the caption carried as a text entry
 * under one key that both directions share. Writing picks between two pixel layouts by the number
 * of distinct colours, while reading brings what it loads to one layout before copying the pixels
 * out. A failure reaches the caller only as an empty optional or false.
 */
#include "tests/pictures/png_file.h"

#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <map>
#include <tuple>

namespace pictures {

namespace {

QRgb ToQt(const Rgb& c) { return qRgb(c.r, c.g, c.b); }

// PNG's own keyword for a picture's title.
const char* const kCaptionKey = "Title";

}  // namespace

std::optional<Picture> ReadPng(const std::string& path) {
  QImage image;
  if (!image.load(QString::fromStdString(path), "PNG")) return std::nullopt;
  // A file without this entry gives an empty caption, not a failure.
  const QString caption = image.text(kCaptionKey);
  image = image.convertToFormat(QImage::Format_RGB32);
  Picture picture(image.width(), image.height(), {});
  picture.caption = caption.toStdString();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      picture.Set(x, y, {qRed(c), qGreen(c), qBlue(c)});
    }
  }
  return picture;
}

bool WritePng(const Picture& picture, const std::string& path) {
  const auto key = [](const Rgb& c) { return std::tuple(c.r, c.g, c.b); };
  std::map<std::tuple<int, int, int>, int> palette;
  for (const Rgb& c : picture.pixels) palette.emplace(key(c), 0);
  QImage image;
  if (palette.size() <= 256) {
    // In the colours' order, so that the same picture gets the same palette.
    QList<QRgb> table;
    // The map sorts by red, then green, then blue: {0, 0, 0}, {0, 128, 0} and {255, 0, 0} alone
    // would get 0, 1 and 2.
    for (auto& [colour, index] : palette) {
      index = static_cast<int>(table.size());
      table.push_back(qRgb(std::get<0>(colour), std::get<1>(colour), std::get<2>(colour)));
    }
    image = QImage(picture.width, picture.height, QImage::Format_Indexed8);
    image.setColorTable(table);
    for (int y = 0; y < picture.height; ++y) {
      // QImage pads its rows to a multiple of four bytes, so each row's start is asked for anew.
      uchar* line = image.scanLine(y);
      for (int x = 0; x < picture.width; ++x) {
        line[x] = static_cast<uchar>(palette.at(key(picture.At(x, y))));
      }
    }
  } else {
    image = QImage(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) image.setPixel(x, y, ToQt(picture.At(x, y)));
    }
  }
  // Set after both branches, since each assigns a new image and would drop a text set earlier.
  image.setText(kCaptionKey, QString::fromStdString(picture.caption));
  QImageWriter writer(QString::fromStdString(path), "PNG");
  writer.setQuality(0);  // the strongest compression; PNG loses nothing either way
  return writer.write(image);
}

}  // namespace pictures
