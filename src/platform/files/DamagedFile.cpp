/*
 * Moves an unusable file to a name beside it and syncs the folder; for unused names it tries
 * numbered names in turn until one is free.
 */
#include "platform/files/DamagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "platform/files/AtomicFile.h"

namespace Lumetra::Platform {

namespace {

constexpr int MaxUnusedAttempts = 999;

bool RenameAside(const QString& Path, const QString& Aside) {
  if (std::rename(QFile::encodeName(Path).constData(), QFile::encodeName(Aside).constData()) != 0)
    return false;
  SyncFolder(QFileInfo(Path).absolutePath());
  return true;
}

}  // namespace

QString SetDamagedFileAside(const QString& Path, const QString& Suffix, TAsideName Name) {
  const QString base = Path + Suffix;
  // Fixed renames without checking first, so a file set aside there earlier is replaced.
  if (Name == TAsideName::Fixed) return RenameAside(Path, base) ? base : QString();
  for (int attempt = 1; attempt <= MaxUnusedAttempts; ++attempt) {
    // Attempt 1 is the bare name, and later attempts add a number: "a.cfg" with ".bad" becomes
    // "a.cfg.bad-3" on the third.
    const QString aside = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
    if (QFileInfo::exists(aside)) continue;
    return RenameAside(Path, aside) ? aside : QString();
  }
  return QString();
}

}  // namespace Lumetra::Platform
