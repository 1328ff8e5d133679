// The round trip the resource section targets check: an executable whose resource tree reads is
// rewritten with an edited tree, and the rewritten file must read back with the edited tree, the
// same bytes after its image and the same sections; it must take a second rewrite too (the
// compiler writes the version block, then the icon). Through the file on disk, an update that
// fails leaves the file byte for byte as it was.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>

#include "FuzzSupport.h"
#include "SandboxFiles.h"
#include "platform/resources/ResourceSection.h"
#include "platform/resources/ResourceTree.h"
#include "platform/resources/ResourceUpdate.h"

namespace Lumetra::Fuzz {

// Compares what both files hold besides their resource sections; fails the run with its text
// when they differ. Null for a format whose layout the handler's own reading covers.
using TSectionsCheck = std::function<void(const QByteArray& Before, const QByteArray& After)>;

namespace RoundTripDetail {

inline QByteArray AfterImage(const QByteArray& File, const char* What) {
  quint64 end = 0;
  QString error;
  Check(Platform::ImageEndOf(File, end, error), What);
  return File.mid(static_cast<qsizetype>(end));
}

// An edit of `Tree` chosen by the file's last byte: a resource of a size from the file added,
// an entry removed, or nothing.
inline void Edit(Platform::TResourceTree& Tree, const QByteArray& File) {
  const uchar choice = File.isEmpty() ? 0 : uchar(File.back());
  const auto rcdata = Platform::TResourceKey::FromId(10);
  switch (choice % 3) {
    case 0:
      Tree.Set(rcdata, Platform::TResourceKey::FromName(QStringLiteral("GROWN")), 0,
               QByteArray(64 * (choice + 1) + File.size() % 4096, 'g'));
      break;
    case 1:
      if (!Tree.IsEmpty()) {
        const auto& [type, names] = *Tree.Types().begin();
        const auto& [name, languages] = *names.begin();
        const auto typeKey = type;
        const auto nameKey = name;
        const quint16 language = languages.begin()->first;
        Tree.Remove(typeKey, nameKey, language);
      }
      break;
    default:
      break;
  }
}

}  // namespace RoundTripDetail

inline void CheckResourceRoundTrip(const Platform::IResourceSection& Handler,
                                   const QByteArray& File, const TSectionsCheck& SameSections) {
  using namespace RoundTripDetail;
  QByteArray section;
  quint32 base = 0;
  QString error;
  if (!Handler.Read(File, section, base, error)) return;
  Platform::TResourceTree tree;
  if (!tree.Parse(section, base, error)) return;

  // A tree that reads is written again as it read (unless its offsets from the base would
  // outgrow 32 bits, which the writer refuses).
  QByteArray same;
  if (!tree.Serialize(base, same, error)) return;
  Platform::TResourceTree again;
  Check(again.Parse(same, base, error) && again == tree, "a written tree reads back otherwise");

  Edit(tree, File);
  if (tree.IsEmpty()) return;
  QByteArray edited;
  if (!tree.Serialize(base, edited, error)) return;
  QByteArray result;
  if (Handler.Replace(File, edited, result, error)) {
    QByteArray readBack;
    quint32 newBase = 0;
    Check(Handler.Read(result, readBack, newBase, error),
          "the rewritten file's resources do not read");
    Check(readBack == edited && newBase == base,
          "the rewritten file does not hold the new resource section");
    Platform::TResourceTree rewritten;
    Check(rewritten.Parse(readBack, newBase, error) && rewritten == tree,
          "the rewritten file's tree is not the edited one");
    Check(AfterImage(result, "the rewritten file's image end does not read") ==
              AfterImage(File, "the image end of a file that was rewritten does not read"),
          "the bytes after the rewritten image are not those after the old one");
    if (SameSections) SameSections(File, result);

    // Putting the first section back must go through as it goes through on the file itself: a
    // layout whose sections after the resources may not move takes only a section of the same
    // span, before and after the rewrite alike.
    QByteArray second;
    if (Handler.Replace(result, same, second, error)) {
      Check(Handler.Read(second, readBack, newBase, error) && readBack == same,
            "a file rewritten twice does not hold the last section");
    } else {
      QByteArray direct;
      Check(!Handler.Replace(File, same, direct, error), "a rewritten file cannot be rewritten");
    }
  }

  // The same edit through the file on disk.
  const QString folder = FreshFolder();
  const std::unique_ptr<const QString, void (*)(const QString*)> removed(
      &folder, [](const QString* Folder) { QDir(*Folder).removeRecursively(); });
  const QString path = folder + QStringLiteral("/program.exe");
  Fuzz::WriteFile(path, File);
  Platform::TResourceUpdate update;
  if (!update.Begin(path, Handler, false, error)) {
    Check(Fuzz::ReadFile(path) == File, "a refused update changed the file");
    return;
  }
  const QByteArray data(1 + static_cast<qsizetype>(File.size() % 997), 'u');
  update.Update(Platform::TResourceKey::FromId(10), Platform::TResourceKey::FromId(7), 0, &data);
  if (!update.End(false, error)) {
    Check(Fuzz::ReadFile(path) == File, "a failed update changed the file");
    return;
  }
  const QByteArray written = Fuzz::ReadFile(path);
  Check(Handler.Read(written, section, base, error) && tree.Parse(section, base, error),
        "an updated file's resources do not read");
  const Platform::TResourceData* found =
      tree.Find(Platform::TResourceKey::FromId(10), Platform::TResourceKey::FromId(7), 0);
  Check(found && found->Data == data, "an updated file does not hold the new resource");
  Check(AfterImage(written, "an updated file's image end does not read") ==
            AfterImage(File, "the image end of a file that was updated does not read"),
        "the bytes after an updated image are not those after the old one");
  if (SameSections) SameSections(File, written);
}

}  // namespace Lumetra::Fuzz
