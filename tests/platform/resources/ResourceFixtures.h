// Fixtures and tool runs shared by the resource editor tests.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <vector>

#include "support/TestSupport.h"

namespace Lumetra::Tests::Resources {

inline QString Fixture(const QString& Name) {
  return QStringLiteral(LUMETRA_RSRC_FIXTURE_DIR) + Name;
}

// A copy of a fixture in a fresh folder, so that the test may change it.
inline QString CopyOfFixture(const QString& Name) {
  const QString path = NewTempDir(QStringLiteral("rsrc")) + Name;
  WriteFileBytes(path, ReadFileBytes(Fixture(Name)));
  return path;
}

inline QByteArray Sha256Of(const QString& Path) {
  return QCryptographicHash::hash(ReadFileBytes(Path), QCryptographicHash::Sha256).toHex();
}

using TToolRun = TProgramRun;

// A tool run that must end by itself (its exit code is the caller's to judge).
inline TToolRun RunTool(const QString& Program, const QStringList& Arguments) {
  const TToolRun run = RunProgram(Program, Arguments);
  EXPECT_TRUE(run.Finished) << Program.toStdString() << " did not finish";
  return run;
}

// `objdump -p` of a file, which must succeed without a warning.
inline QString ObjdumpPrivate(const QString& Path) {
  const TToolRun run =
      RunTool(QStringLiteral(LUMETRA_MINGW64_OBJDUMP), {QStringLiteral("-p"), Path});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.trimmed().isEmpty()) << run.Err.toStdString();
  EXPECT_FALSE(run.Out.contains(QStringLiteral("warning"), Qt::CaseInsensitive))
      << run.Out.toStdString();
  return run.Out;
}

// One image of an icon file.
struct TIconImage {
  quint8 Width = 16;
  quint8 Height = 16;
  QByteArray Data;
};

// An icon file holding `Images`, laid out as the format describes.
inline QByteArray MakeIconFile(const std::vector<TIconImage>& Images, quint16 Reserved = 0,
                               quint16 Type = 1) {
  QByteArray out(6 + 16 * qsizetype(Images.size()), '\0');
  qToLittleEndian<quint16>(Reserved, out.data());
  qToLittleEndian<quint16>(Type, out.data() + 2);
  qToLittleEndian<quint16>(static_cast<quint16>(Images.size()), out.data() + 4);
  quint32 offset = static_cast<quint32>(out.size());
  for (size_t i = 0; i < Images.size(); ++i) {
    char* entry = out.data() + 6 + 16 * i;
    entry[0] = static_cast<char>(Images[i].Width);
    entry[1] = static_cast<char>(Images[i].Height);
    qToLittleEndian<quint16>(1, entry + 4);
    qToLittleEndian<quint16>(32, entry + 6);
    qToLittleEndian<quint32>(static_cast<quint32>(Images[i].Data.size()), entry + 8);
    qToLittleEndian<quint32>(offset, entry + 12);
    offset += static_cast<quint32>(Images[i].Data.size());
  }
  for (const TIconImage& image : Images) out += image.Data;
  return out;
}

// An icon file of `Size` bytes whose `Count` entries each name the range [Offset, Offset + Bytes).
inline QByteArray IconWithSharedImage(qsizetype Size, quint16 Count, quint32 Offset,
                                      quint32 Bytes) {
  QByteArray icon(Size, '\x55');
  std::fill_n(icon.data(), 6 + 16 * qsizetype(Count), '\0');
  qToLittleEndian<quint16>(1, icon.data() + 2);
  qToLittleEndian<quint16>(Count, icon.data() + 4);
  for (quint16 i = 0; i < Count; ++i) {
    qToLittleEndian<quint32>(Bytes, icon.data() + 6 + 16 * i + 8);
    qToLittleEndian<quint32>(Offset, icon.data() + 6 + 16 * i + 12);
  }
  return icon;
}

// A 32-bit DIB image of a square icon in one colour, as icon files hold it.
inline QByteArray MakeDibImage(int Size, quint32 Colour) {
  QByteArray out(40, '\0');
  qToLittleEndian<quint32>(40, out.data());
  qToLittleEndian<qint32>(Size, out.data() + 4);
  qToLittleEndian<qint32>(2 * Size, out.data() + 8);
  qToLittleEndian<quint16>(1, out.data() + 12);
  qToLittleEndian<quint16>(32, out.data() + 14);
  for (int i = 0; i < Size * Size; ++i) {
    char pixel[4];
    qToLittleEndian<quint32>(Colour, pixel);
    out.append(pixel, 4);
  }
  out += QByteArray(((Size + 31) / 32) * 4 * Size, '\0');
  return out;
}

}  // namespace Lumetra::Tests::Resources
