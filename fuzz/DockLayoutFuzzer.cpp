// The dock layout file: a file that reads, written again by the layout's own writer, reads back
// the same zones and the same window record, and writing that gives the same bytes; a file that
// does not read leaves the caller's layout alone and says why.
//
// Input: the bytes of the layout file.
#include "FuzzSupport.h"
#include "designer/docking/DockLayoutXml.h"

using namespace Lumetra;
using Designer::TDockLayoutFile;
using Designer::TDockZone;
using Designer::TDockZoneKind;

namespace {

void WriteSeeds(const QDir& Folder) {
  TDockLayoutFile file;
  TDockZone tabs =
      TDockZone::Of(TDockZoneKind::Tabs, {TDockZone::OfPanel(QStringLiteral("Editor"), true),
                                          TDockZone::OfPanel(QStringLiteral("Preview"), false)});
  tabs.ActiveTab = 1;
  tabs.IsSpace = true;
  file.Layout.Root = TDockZone::Of(
      TDockZoneKind::Horizontal,
      {TDockZone::OfPanel(QStringLiteral("Project files"), true, 240),
       TDockZone::Of(
           TDockZoneKind::Vertical,
           {tabs, TDockZone::OfPanel(QStringLiteral("Messages & <log>"), true, 120, true)})});
  Fuzz::WriteSeed(Folder, QStringLiteral("zones.xml"), Designer::WriteDockLayoutXml(file));
  file.State = QByteArray("\0\xff window record", 17);
  Fuzz::WriteSeed(Folder, QStringLiteral("state.xml"), Designer::WriteDockLayoutXml(file));
  TDockLayoutFile single;
  single.Layout.Root = TDockZone::OfPanel(QStringLiteral("Only"), true);
  Fuzz::WriteSeed(Folder, QStringLiteral("single.xml"), Designer::WriteDockLayoutXml(single));
}

bool SameFile(const TDockLayoutFile& A, const TDockLayoutFile& B) {
  return A.Layout == B.Layout && A.State == B.State;
}

}  // namespace

LUMETRA_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TDockLayoutFile untouched;
  untouched.Layout.Root = TDockZone::OfPanel(QStringLiteral("untouched"), false, 7);
  untouched.State = "untouched";
  TDockLayoutFile file = untouched;
  QString error;
  if (!Designer::ReadDockLayoutXml(Fuzz::Bytes(Data, Size), file, error)) {
    Fuzz::Check(SameFile(file, untouched), "a layout that does not read changed the layout");
    Fuzz::Check(!error.isEmpty(), "a layout that does not read gave no reason");
    return 0;
  }
  Fuzz::Check(file.State.isEmpty() || file.StateProblem.isEmpty(),
              "a window record was taken with a problem");
  const QByteArray written = Designer::WriteDockLayoutXml(file);
  TDockLayoutFile again;
  Fuzz::Check(Designer::ReadDockLayoutXml(written, again, error), "a written layout does not read");
  Fuzz::Check(SameFile(again, file), "a written layout reads back another layout");
  Fuzz::Check(again.StateProblem.isEmpty(), "a written window record is not taken");
  Fuzz::Check(Designer::WriteDockLayoutXml(again) == written,
              "writing what a written layout read gives other bytes");
  return 0;
}
