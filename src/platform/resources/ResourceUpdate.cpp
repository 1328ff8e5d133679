/*
 * Keeps one pending edit of an executable's resources. Begin reads the whole file, checks it
 * through TResourceModule and keeps both the bytes and a copy of the tree. Update edits that copy
 * in call order. End takes the old section's base from the kept bytes, serialises the tree against
 * it, has the section splice it into those bytes, then writes the result atomically. FSection
 * serves as the active flag, so it is set only once every step of Begin has succeeded.
 */
#include "platform/resources/ResourceUpdate.h"

#include <QFile>
#include <QFileInfo>

#include "platform/files/AtomicFile.h"
#include "platform/resources/ResourceModule.h"

namespace Lumetra::Platform {

bool TResourceUpdate::Begin(const QString& Path, const IResourceSection& Section,
                            bool DeleteExistingResources, QString& Error) {
  // Cleared first so that a failed Begin leaves no update active, even after an earlier one
  // succeeded.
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
  // Deactivation and the release of the kept bytes happen before any step that can fail, so a
  // failed serialise, splice or write still ends the update.
  const QByteArray file = std::move(FFile);
  FFile.clear();
  if (Discard) return true;
  QByteArray old;
  quint32 base = 0;
  QByteArray rebuilt;
  QByteArray result;
  // The rebuilt section's data offsets count from the base that the old section reports. The new
  // section is spliced into the bytes read at Begin, not into the file as it may be on disk now.
  if (!section.Read(file, old, base, Error) || !FTree.Serialize(base, rebuilt, Error) ||
      !section.Replace(file, rebuilt, result, Error))
    return false;
  // The executable keeps its permission bits; a link to it stays a link.
  if (!WriteFileAtomically(FPath, result, Error)) {
    // The writer's own message follows the path.
    Error = QStringLiteral("cannot replace \"%1\": %2").arg(FPath, Error);
    return false;
  }
  return true;
}

}  // namespace Lumetra::Platform
