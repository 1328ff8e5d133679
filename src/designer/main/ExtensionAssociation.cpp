/*
 * Writes, removes and checks the project file association: four registry keys plus the desktop's
 * own association, kept in step. AssociationKeys gives the keys in write order, with the open
 * command built from DesignerFilePath, which a stored override can replace. Associating writes the
 * keys, then the desktop entry, then notifies the desktop; removing deletes both the same way; the
 * check looks only at whether things exist.
 */
#include "designer/main/ExtensionAssociation.h"

#include <QCoreApplication>
#include <QList>

#include "platform/desktop/FileTypeAssociation.h"
#include "platform/registry/Registry.h"
#include "shared/ProgramPaths.h"
#include "shared/ProjectFile.h"

namespace Lumetra::Designer {

namespace {

using Platform::Registry;
using Platform::TFileTypeAssociation;

const QString ProgramIdentifier = QStringLiteral("OstrandLumetraApp");
const QString TypeDescription = QStringLiteral("Ostrand Lumetra app");
const QString ClassKey = QStringLiteral("\\Software\\Classes\\") + ProgramIdentifier;
const QString IconKey = ClassKey + QStringLiteral("\\DefaultIcon");
const QString CommandKey = ClassKey + QStringLiteral("\\shell\\open\\command");

// Function-local static holding the override; empty means the running program is used.
QString& DesignerFileOverride() {
  static QString path;
  return path;
}

// The extension is lowercased before it is put into the key name.
QString ExtensionKey() {
  return QStringLiteral("\\Software\\Classes\\.%1")
      .arg(QString::fromLatin1(Shared::TProjectFile::Extension).toLower());
}

// Built once on first use, so its values are fixed from then on.
const TFileTypeAssociation& DesktopAssociation() {
  static const TFileTypeAssociation association(
      QStringLiteral("application/x-ostrand-lumetra-app"), TypeDescription,
      Shared::TProjectFile::FileNameOf(QStringLiteral("*")),
      QStringLiteral("ostrand-lumetra.desktop"), QStringLiteral("Ostrand Lumetra"));
  return association;
}

struct TAssociationKey {
  QString Key;
  QString Value;
};

// The four keys in the order they are written, each with its default value.
QList<TAssociationKey> AssociationKeys() {
  // The multi-argument arg fills %1 and %2 in one pass, so the inserted "%1" stays literal: a
  // designer at C:/d.exe gives "C:/d.exe" "%1".
  return {
      {ExtensionKey(), ProgramIdentifier},
      {ClassKey, TypeDescription},
      {IconKey, Shared::TProgramPaths::GetProjectsIconFilePath()},
      {CommandKey, QStringLiteral("\"%1\" \"%2\"")
                       .arg(TExtensionAssociation::DesignerFilePath(), QStringLiteral("%1"))},
  };
}

}  // namespace

QString TExtensionAssociation::DesignerFilePath() {
  if (!DesignerFileOverride().isEmpty()) return DesignerFileOverride();
  return QCoreApplication::applicationFilePath();
}

void TExtensionAssociation::SetDesignerFilePath(const QString& Path) {
  DesignerFileOverride() = Path;
}

void TExtensionAssociation::AssociateFileExt(bool Force) {
  // Force skips the check, so an existing association is rewritten.
  if (!Force && IsAssociated()) return;
  Platform::IRegistry& registry = Registry();
  for (const TAssociationKey& key : AssociationKeys())
    if (registry.CreateKey(key.Key)) registry.WriteString(key.Key, QString(), key.Value);
  DesktopAssociation().Write(DesignerFilePath(), Shared::TProgramPaths::GetProjectsIconFilePath());
  TFileTypeAssociation::NotifyChanged();
}

void TExtensionAssociation::DeassociateFileExt() {
  Platform::IRegistry& registry = Registry();
  // The class key goes with its subkeys; each is deleted only when it is still there.
  for (const QString& key : {ExtensionKey(), ClassKey, IconKey, CommandKey})
    if (registry.KeyExists(key)) registry.DeleteKey(key);
  DesktopAssociation().Remove();
  TFileTypeAssociation::NotifyChanged();
}

bool TExtensionAssociation::IsAssociated() {
  Platform::IRegistry& registry = Registry();
  for (const TAssociationKey& key : AssociationKeys())
    if (!registry.KeyExists(key.Key)) return false;
  // The desktop files are checked only once all four keys exist.
  return DesktopAssociation().Exists();
}

}  // namespace Lumetra::Designer
