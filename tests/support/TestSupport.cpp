#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <stdexcept>

namespace Lumetra::Tests {

QString TestRoot() { return QString::fromLocal8Bit(qgetenv("LUMETRA_TEST_ROOT")); }

QString NewTempDir(const QString& hint) {
  const QString path = TestRoot() + QStringLiteral("/work/") + hint + QLatin1Char('-') +
                       QUuid::createUuid().toString(QUuid::Id128).left(12) + QLatin1Char('/');
  if (!QDir().mkpath(path)) throw std::runtime_error("cannot create a test folder");
  return path;
}

QString SourceDir() { return QStringLiteral(LUMETRA_TEST_SOURCE_DIR "/"); }
QString BinaryDir() { return QStringLiteral(LUMETRA_TEST_BINARY_DIR "/"); }

QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace Lumetra::Tests
