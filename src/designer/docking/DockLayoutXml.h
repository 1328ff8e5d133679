// The layout file of a dock site, as XML:
//
//   <DockLayout format="lumetra-dock-layout" version="1">
//     <Sites>
//       <Site>
//         <Zone kind="horizontal|vertical|tabs|panel" size="N" [activeTab="I"] [space="true"]
//               [id="panel identifier" visible="true|false" autoHide="true|false"]>
//           ... child zones (none in a panel zone; only panel zones in a tabs zone) ...
//         </Zone>
//         <State>base64 of the window's own record of the arrangement (optional)</State>
//       </Site>
//     </Sites>
//   </DockLayout>
//
// The zone tree is what the file means; the state element only refines it (exact splitter
// positions, floating windows) and is ignored when it does not fit.
#pragma once

#include <QByteArray>
#include <QString>

#include "designer/docking/DockLayout.h"

namespace Lumetra::Designer {

struct TDockLayoutFile {
  // Panel zones carry the panels' identifiers.
  TDockLayout Layout;
  QByteArray State;
};

QByteArray WriteDockLayoutXml(const TDockLayoutFile& File);
// False with the reason for anything but a whole, well-formed layout of this format: the file
// is then not used at all.
bool ReadDockLayoutXml(const QByteArray& Bytes, TDockLayoutFile& File, QString& Error);

}  // namespace Lumetra::Designer
