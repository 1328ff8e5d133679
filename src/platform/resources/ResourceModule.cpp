/*
 * Loads an executable's bytes, lets an IResourceSection find the resource section in them, and
 * parses that section into the TResourceTree that every lookup then queries. Both Load overloads
 * first clear the loaded flag and the tree, so a failed load leaves an empty, unloaded module
 * rather than the previous one. Each query answers nothing while the module is not loaded. The
 * pointer LoadResource returns points into the tree, so it is valid only until the next Load
 * replaces it.
 */
#include "platform/resources/ResourceModule.h"

#include <QFile>

namespace Lumetra::Platform {

bool TResourceModule::Load(const QString& Path, const IResourceSection& Section, QString& Error) {
  FLoaded = false;
  FTree = TResourceTree();
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) {
    Error = QStringLiteral("cannot open \"%1\": %2").arg(Path, file.errorString());
    return false;
  }
  // Mapped rather than read: only the headers and the resource section are touched, which
  // matters for a program file that carries a large archive after its image.
  if (const qint64 size = file.size(); size > 0) {
    // When the file is empty or cannot be mapped, the code falls through to readAll below.
    if (const uchar* mapped = file.map(0, size)) {
      return Load(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)),
                  Section, Error);
    }
  }
  const QByteArray bytes = file.readAll();
  // readAll itself reports no failure, so the device error is what tells a failed read from an
  // empty file.
  if (file.error() != QFileDevice::NoError) {
    Error = QStringLiteral("cannot read \"%1\": %2").arg(Path, file.errorString());
    return false;
  }
  // Both ways end in the byte overload, which does the clearing, reading and parsing.
  return Load(bytes, Section, Error);
}

bool TResourceModule::Load(const QByteArray& File, const IResourceSection& Section,
                           QString& Error) {
  FLoaded = false;
  FTree = TResourceTree();
  QByteArray bytes;
  quint32 base = 0;
  if (!Section.Read(File, bytes, base, Error) || !FTree.Parse(bytes, base, Error)) return false;
  FLoaded = true;
  return true;
}

bool TResourceModule::FindResource(const TResourceKey& Type, const TResourceKey& Name,
                                   TResourceHandle& Found) const {
  quint16 language = 0;
  if (!FLoaded || !FTree.FindNeutralLanguage(Type, Name, language)) return false;
  Found = {Type, Name, language};
  return true;
}

const QByteArray* TResourceModule::LoadResource(const TResourceHandle& Handle) const {
  const TResourceData* data =
      FLoaded ? FTree.Find(Handle.Type, Handle.Name, Handle.Language) : nullptr;
  return data ? &data->Data : nullptr;
}

bool TResourceModule::EnumResourceLanguages(const TResourceKey& Type, const TResourceKey& Name,
                                            std::vector<quint16>& Languages) const {
  Languages = FLoaded ? FTree.Languages(Type, Name) : std::vector<quint16>();
  return !Languages.empty();
}

}  // namespace Lumetra::Platform
