#include "platform/resources/ResourceUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

#include "platform/resources/ResourceModule.h"

namespace Lumetra::Platform {

namespace {

// Writes `Bytes` to a new file beside `Target` with the target's permission bits, then renames
// it over the target. The target is untouched unless the rename succeeds.
bool ReplaceFileAtomically(const QString& Target, const QByteArray& Bytes, QString& Error) {
  const QFileInfo info(Target);
  // Write beside the file a link points at, so the link stays a link.
  const QString real =
      info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
  struct stat status {};
  if (::stat(QFile::encodeName(real).constData(), &status) != 0) {
    Error = QStringLiteral("cannot read the permissions of \"%1\"").arg(real);
    return false;
  }
  QTemporaryFile temporary(QFileInfo(real).absolutePath() + QStringLiteral("/.") +
                           QFileInfo(real).fileName() + QStringLiteral(".XXXXXX"));
  if (!temporary.open()) {
    Error = QStringLiteral("cannot create a temporary file beside \"%1\": %2")
                .arg(real, temporary.errorString());
    return false;
  }
  if (temporary.write(Bytes) != Bytes.size() || !temporary.flush() ||
      ::fchmod(temporary.handle(), status.st_mode & 07777) != 0 ||
      ::fsync(temporary.handle()) != 0) {
    Error = QStringLiteral("cannot write the temporary file \"%1\": %2")
                .arg(temporary.fileName(), temporary.errorString());
    return false;
  }
  temporary.close();
  if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                  QFile::encodeName(real).constData()) != 0) {
    Error = QStringLiteral("cannot replace \"%1\"").arg(real);
    return false;
  }
  temporary.setAutoRemove(false);
  return true;
}

}  // namespace

bool TResourceUpdate::Begin(const QString& Path, const IResourceSection& Section,
                            bool DeleteExistingResources, QString& Error) {
  FSection = nullptr;
  QFile file(Path);
  if (!QFileInfo(Path).isFile() || !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
    Error = QStringLiteral("cannot open \"%1\" for update: %2").arg(Path, file.errorString());
    return false;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    Error = QStringLiteral("cannot read \"%1\": %2").arg(Path, file.errorString());
    return false;
  }
  TResourceModule module;
  if (!module.Load(bytes, Section, Error)) return false;
  FPath = Path;
  FFile = bytes;
  FTree = DeleteExistingResources ? TResourceTree() : module.Tree();
  FSection = &Section;
  return true;
}

bool TResourceUpdate::Update(const TResourceKey& Type, const TResourceKey& Name, quint16 Language,
                             const QByteArray* Data) {
  if (!IsActive()) return false;
  if (Data)
    FTree.Set(Type, Name, Language, *Data);
  else
    FTree.Remove(Type, Name, Language);
  return true;
}

bool TResourceUpdate::End(bool Discard, QString& Error) {
  if (!IsActive()) {
    Error = QStringLiteral("no resource update is active");
    return false;
  }
  const IResourceSection& section = *FSection;
  FSection = nullptr;
  const QByteArray file = std::move(FFile);
  FFile.clear();
  if (Discard) return true;
  QByteArray old;
  quint32 base = 0;
  QByteArray rebuilt;
  QByteArray result;
  return section.Read(file, old, base, Error) && FTree.Serialize(base, rebuilt, Error) &&
         section.Replace(file, rebuilt, result, Error) &&
         ReplaceFileAtomically(FPath, result, Error);
}

}  // namespace Lumetra::Platform
