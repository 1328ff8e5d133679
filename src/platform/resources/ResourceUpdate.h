// A pending edit of an executable's resources: the stand-in of beginning, making and ending a
// resource update. Begin takes a snapshot of the file's tree; updates apply to the snapshot in
// call order; End either discards them or writes the whole new file to a temporary file beside
// the executable and renames it into place (keeping its permission bits), so a failed update
// leaves the executable byte for byte as it was.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/resources/ResourceSection.h"
#include "platform/resources/ResourceTree.h"

namespace Lumetra::Platform {

class TResourceUpdate {
 public:
  // Starts an update of the executable at `Path`, whose resource section `Section` reads and
  // replaces (it must outlive the update). With `DeleteExistingResources` the update starts
  // from an empty tree. Fails when the file is missing, cannot be opened for reading and
  // writing, or has no readable resource tree.
  bool Begin(const QString& Path, const IResourceSection& Section, bool DeleteExistingResources,
             QString& Error);
  bool IsActive() const { return FSection != nullptr; }

  // Adds or replaces the resource, or with null `Data` removes it (removing a resource that is
  // not there succeeds). False when no update is active.
  bool Update(const TResourceKey& Type, const TResourceKey& Name, quint16 Language,
              const QByteArray* Data);

  // Ends the update: with `Discard` nothing is written; otherwise the new file replaces the old
  // one. Either way the update is no longer active afterwards.
  bool End(bool Discard, QString& Error);

  // The pending tree.
  const TResourceTree& Tree() const { return FTree; }

 private:
  QString FPath;
  QByteArray FFile;
  const IResourceSection* FSection = nullptr;
  TResourceTree FTree;
};

}  // namespace Lumetra::Platform
