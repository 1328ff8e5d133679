// Helpers shared by the test programs.
#pragma once

#include <QByteArray>
#include <QString>

namespace Lumetra::Tests {

// The private folder of the running test process; HOME, the XDG folders, TMPDIR and
// XDG_RUNTIME_DIR all lie inside it. Removed when the process ends.
QString TestRoot();

// A fresh, empty folder inside TestRoot(), with a trailing "/".
QString NewTempDir(const QString& hint = QStringLiteral("dir"));

// Source folder of the tests (for fixture files kept in the repository) and their build folder
// (for fixtures made by the build), both with a trailing "/".
QString SourceDir();
QString BinaryDir();

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

}  // namespace Lumetra::Tests
