// The layout file of a dock site, as XML:
//
//   <DockLayout format="lumetra-dock-layout" version="1">
//     <Sites>
//       <Site>
//         <Zone kind="horizontal|vertical|tabs|panel" size="N" [activeTab="I"] [space="true"]
//               [id="panel identifier" visible="true|false" autoHide="true|false"]>
//           ... child zones (none in a panel zone; only panel zones in a tabs zone) ...
//         </Zone>
//         <State sha256="hex digest of the record">base64 of the window's own record of the
//                arrangement</State> (optional)
//       </Site>
//     </Sites>
//   </DockLayout>
//
// The zone tree is what the file means; the state element only refines it (exact splitter
// positions, floating windows) and is ignored when it does not fit. The toolkit reads the record
// without checking it whole (a damaged one can make it read out of bounds), so a record is only
// used when it matches the digest written beside it on save: one damaged, cut short or written
// by anything else is left out, the rest of the file still counts.
#pragma once

#include <QByteArray>
#include <QString>

#include "designer/docking/DockLayout.h"

namespace Lumetra::Designer {

struct TDockLayoutFile {
  // Panel zones carry the panels' identifiers.
  TDockLayout Layout;
  // The window's own record of the arrangement; empty when the file has none that can be used.
  QByteArray State;
  // Read: why the file's record is not used (empty when it is, or when there is none).
  QString StateProblem;
};

QByteArray WriteDockLayoutXml(const TDockLayoutFile& File);
// False with the reason for anything but a whole, well-formed layout of this format: the file
// is then not used at all. A record that cannot be used leaves State empty and tells why in
// StateProblem; the file is still read.
bool ReadDockLayoutXml(const QByteArray& Bytes, TDockLayoutFile& File, QString& Error);

}  // namespace Lumetra::Designer
