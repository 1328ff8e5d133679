// An executable loaded as a data file, for reading its resources only: the stand-in of loading a
// module as a data file and of finding, loading and enumerating its resources. It reads the
// file as it is on disk when loaded.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/resources/ResourceSection.h"
#include "platform/resources/ResourceTree.h"

namespace Lumetra::Platform {

// A found resource: what FindResource returns.
struct TResourceHandle {
  TResourceKey Type;
  TResourceKey Name;
  quint16 Language = 0;
};

class TResourceModule {
 public:
  // Reads the file at `Path` and its resource tree through `Section`. A file that cannot be
  // read, a file without resources and a malformed tree give false with `Error`.
  bool Load(const QString& Path, const IResourceSection& Section, QString& Error);
  // The same for file bytes already read.
  bool Load(const QByteArray& File, const IResourceSection& Section, QString& Error);

  bool IsLoaded() const { return FLoaded; }
  const TResourceTree& Tree() const { return FTree; }

  // The resource of that type and name in the language a neutral lookup picks (see
  // TResourceTree::FindNeutralLanguage); false when there is none.
  bool FindResource(const TResourceKey& Type, const TResourceKey& Name,
                    TResourceHandle& Found) const;
  // The bytes of a found resource, or null.
  const QByteArray* LoadResource(const TResourceHandle& Handle) const;
  // The languages of that type and name, ascending. False when the module has no such type or
  // name (the enumeration itself fails then).
  bool EnumResourceLanguages(const TResourceKey& Type, const TResourceKey& Name,
                             std::vector<quint16>& Languages) const;

 private:
  bool FLoaded = false;
  TResourceTree FTree;
};

}  // namespace Lumetra::Platform
