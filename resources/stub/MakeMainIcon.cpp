// Draws one of the program's icons and writes it as an .ico file of nine images: the small
// sizes as 32-bit bitmaps with an AND mask, the large ones as PNG images.
//
//   MakeMainIcon <output.ico> [main | apps | projects]
//
// Every artwork is a rounded tile with a white sign, drawn from its geometry at every size
// (4 x 4 samples per pixel), so each size is sharp:
//   main      the runtime stub's main icon: a blue tile, a ring around a dot (the default)
//   apps      the default icon of compiled apps: a green tile, a window with its title bar
//   projects  the icon of project files: an orange tile, a page with three lines
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct TIconImage {
  int Size;
  bool Png;
};

// The images in the order they are written; the resource compiler numbers them 1 to 9.
constexpr TIconImage IconImages[] = {{16, false}, {20, false}, {24, false},
                                     {32, false}, {48, false}, {64, false},
                                     {96, true},  {128, true}, {256, true}};

struct TColour {
  double R = 0, G = 0, B = 0, A = 0;  // premultiplied by A
};

// Places a colour of opacity `A` over `Under` (premultiplied).
TColour Over(const TColour& Under, double R, double G, double B, double A) {
  return {R * A + Under.R * (1 - A), G * A + Under.G * (1 - A), B * A + Under.B * (1 - A),
          A + Under.A * (1 - A)};
}

enum class TArtwork { Main, Apps, Projects };

struct TGradient {
  int Top[3];
  int Bottom[3];
};

constexpr TGradient MainGradient{{0x3A, 0x9B, 0xE8}, {0x16, 0x3C, 0x8C}};
constexpr TGradient AppsGradient{{0x4C, 0xC2, 0x7A}, {0x17, 0x6B, 0x3E}};
constexpr TGradient ProjectsGradient{{0xF5, 0xA6, 0x3C}, {0xB8, 0x5A, 0x12}};

bool Inside(double X, double Y, double Left, double Top, double Right, double Bottom) {
  return X >= Left && X <= Right && Y >= Top && Y <= Bottom;
}

// Whether (X, Y) lies on the white sign of `Artwork`.
bool OnSign(TArtwork Artwork, double X, double Y) {
  switch (Artwork) {
    case TArtwork::Main: {
      // A ring around a dot, slightly above the centre.
      const double distance = std::hypot(X - 0.5, Y - 0.48);
      return std::abs(distance - 0.27) < 0.065 || distance < 0.11;
    }
    case TArtwork::Apps: {
      // A window: frame, a solid title bar, an empty client area.
      constexpr double L = 0.2, T = 0.24, R = 0.8, B = 0.76, Frame = 0.06, Bar = 0.16;
      return Inside(X, Y, L, T, R, B) && !Inside(X, Y, L + Frame, T + Bar, R - Frame, B - Frame);
    }
    case TArtwork::Projects: {
      // A page with its top right corner folded, three text lines left free.
      constexpr double L = 0.26, T = 0.18, R = 0.74, B = 0.82, Fold = 0.16;
      if (!Inside(X, Y, L, T, R, B) || (X - (R - Fold)) > (Y - T)) return false;
      for (const double line : {0.44, 0.56, 0.68})
        if (Inside(X, Y, L + 0.08, line - 0.025, R - 0.08, line + 0.025)) return false;
      return true;
    }
  }
  return false;
}

// The colour of the artwork at (X, Y) in a unit square, y growing downwards.
TColour Sample(TArtwork Artwork, double X, double Y) {
  TColour colour;
  // Rounded tile with a small margin.
  constexpr double Margin = 0.04, Radius = 0.2;
  const double dx = std::max({Margin + Radius - X, X - (1 - Margin - Radius), 0.0});
  const double dy = std::max({Margin + Radius - Y, Y - (1 - Margin - Radius), 0.0});
  if (dx * dx + dy * dy > Radius * Radius) return colour;
  // Vertical gradient from a light to a deep shade.
  const TGradient& g = Artwork == TArtwork::Apps       ? AppsGradient
                       : Artwork == TArtwork::Projects ? ProjectsGradient
                                                       : MainGradient;
  const double t = (Y - Margin) / (1 - 2 * Margin);
  const auto shade = [&](int Channel) {
    return (g.Top[Channel] + (g.Bottom[Channel] - g.Top[Channel]) * t) / 255.0;
  };
  colour = Over(colour, shade(0), shade(1), shade(2), 1.0);
  if (OnSign(Artwork, X, Y)) colour = Over(colour, 1, 1, 1, 0.96);
  return colour;
}

// The image of `Size` x `Size` pixels, straight (not premultiplied) ARGB.
QImage Draw(TArtwork Artwork, int Size) {
  constexpr int Samples = 4;
  QImage image(Size, Size, QImage::Format_ARGB32);
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      TColour sum;
      for (int sy = 0; sy < Samples; ++sy)
        for (int sx = 0; sx < Samples; ++sx) {
          const TColour c =
              Sample(Artwork, (x + (sx + 0.5) / Samples) / Size, (y + (sy + 0.5) / Samples) / Size);
          sum = {sum.R + c.R, sum.G + c.G, sum.B + c.B, sum.A + c.A};
        }
      const double n = Samples * Samples;
      const double a = sum.A / n;
      auto channel = [&](double Premultiplied) {
        return a > 0
                   ? std::clamp(static_cast<int>(std::lround(Premultiplied / n / a * 255)), 0, 255)
                   : 0;
      };
      image.setPixel(x, y,
                     qRgba(channel(sum.R), channel(sum.G), channel(sum.B),
                           std::clamp(static_cast<int>(std::lround(a * 255)), 0, 255)));
    }
  }
  return image;
}

void PutU16(QByteArray& Out, quint16 Value) {
  uchar bytes[2];
  qToLittleEndian(Value, bytes);
  Out.append(reinterpret_cast<const char*>(bytes), 2);
}

void PutU32(QByteArray& Out, quint32 Value) {
  uchar bytes[4];
  qToLittleEndian(Value, bytes);
  Out.append(reinterpret_cast<const char*>(bytes), 4);
}

// An icon image as a device-independent bitmap: the header (with the height of colour and
// mask together), the BGRA rows bottom-up, then the AND mask rows (1 = transparent).
QByteArray Bitmap(const QImage& Image) {
  const int size = Image.width();
  const int maskStride = ((size + 31) / 32) * 4;
  QByteArray out;
  PutU32(out, 40);
  PutU32(out, static_cast<quint32>(size));
  PutU32(out, static_cast<quint32>(2 * size));
  PutU16(out, 1);
  PutU16(out, 32);
  PutU32(out, 0);
  PutU32(out, static_cast<quint32>(size * size * 4 + maskStride * size));
  for (int i = 0; i < 4; ++i) PutU32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) PutU32(out, Image.pixel(x, y));
  for (int y = size - 1; y >= 0; --y) {
    QByteArray row(maskStride, '\0');
    for (int x = 0; x < size; ++x)
      if (qAlpha(Image.pixel(x, y)) == 0)
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out.append(row);
  }
  return out;
}

QByteArray Png(const QImage& Image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, "PNG");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  TArtwork artwork = TArtwork::Main;
  if (argc == 3 && std::strcmp(argv[2], "apps") == 0)
    artwork = TArtwork::Apps;
  else if (argc == 3 && std::strcmp(argv[2], "projects") == 0)
    artwork = TArtwork::Projects;
  else if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "main") == 0)) {
    std::fprintf(stderr, "usage: MakeMainIcon <output.ico> [main | apps | projects]\n");
    return 2;
  }
  std::vector<QByteArray> images;
  for (const TIconImage& entry : IconImages) {
    const QImage image = Draw(artwork, entry.Size);
    images.push_back(entry.Png ? Png(image) : Bitmap(image));
    if (images.back().isEmpty()) {
      std::fprintf(stderr, "MakeMainIcon: cannot encode the %d pixel image\n", entry.Size);
      return 1;
    }
  }

  constexpr int Count = sizeof IconImages / sizeof IconImages[0];
  QByteArray ico;
  PutU16(ico, 0);
  PutU16(ico, 1);
  PutU16(ico, Count);
  quint32 offset = 6 + 16 * Count;
  for (int i = 0; i < Count; ++i) {
    const int size = IconImages[i].Size;
    ico.append(static_cast<char>(size >= 256 ? 0 : size));
    ico.append(static_cast<char>(size >= 256 ? 0 : size));
    ico.append('\0');  // no palette
    ico.append('\0');
    PutU16(ico, 1);
    PutU16(ico, 32);
    PutU32(ico, static_cast<quint32>(images[i].size()));
    PutU32(ico, offset);
    offset += static_cast<quint32>(images[i].size());
  }
  for (const QByteArray& image : images) ico.append(image);

  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ico) != ico.size() ||
      !file.flush()) {
    std::fprintf(stderr, "MakeMainIcon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
