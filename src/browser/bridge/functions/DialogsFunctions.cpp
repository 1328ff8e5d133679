/*
 * Handlers of the file and folder dialogs. Each builds TFileDialogOptions from the call's members,
 * shows the platform dialog and answers with the chosen path, or with the empty text when nothing
 * was chosen.
 */
#include "browser/bridge/functions/DialogsFunctions.h"

#include <stdexcept>

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/BridgeReply.h"
#include "shared/StrUtils.h"

namespace Lumetra::Browser {

using Platform::TFileDialogKind;
using Platform::TFileDialogOptions;
using Shared::TStrUtils;

namespace {

// The options of the file dialogs, read from the call's members.
TFileDialogOptions FileOptions(TBridgeCall& Call, const QString& DefaultTitle) {
  TFileDialogOptions options;
  options.FileName = Call.Text(u"fileName");
  options.Title = Call.Text(u"title", DefaultTitle);
  // For example, "Images|*.png;Text|*.txt" gives two file types.
  options.FileTypes = TDialogsFunctions::ParseFileTypes(Call.Text(u"fileTypes"));
  return options;
}

// Shows the dialog; the call is answered with what the dialog gives and nothing else: the
// module may be gone by now.
TBridgeAnswer ShowAndAnswer(TBridgeCall& Call, TFileDialogKind Kind,
                            const TFileDialogOptions& Options) {
  // Whatever happens after this line uses only the call, because the module may be gone once the
  // dialog returns.
  const std::optional<QString> chosen = Platform::FileDialogs().Show(Kind, Options);
  // A cancelled dialog resolves the page's promise with "" rather than rejecting it.
  if (!chosen) return Call.Succeed(TBridgeReply::TextResult(QString()));
  // Folder paths get a trailing "/" through FolderResult, and file paths are returned as chosen.
  return Call.Succeed(Kind == TFileDialogKind::Folder ? TBridgeReply::FolderResult(*chosen)
                                                      : TBridgeReply::TextResult(*chosen));
}

}  // namespace

QList<Platform::TFileType> TDialogsFunctions::ParseFileTypes(const QString& FileTypes) {
  QList<Platform::TFileType> types;
  for (const QString& piece : TStrUtils::ExplodeStrings(QStringLiteral(";"), FileTypes)) {
    const QStringList parts = TStrUtils::ExplodeStrings(QStringLiteral("|"), piece);
    // Pieces that do not split into exactly two parts, such as "Images" or "a|b|c", are skipped
    // without a message.
    if (parts.size() == 2) types.append({parts[0], parts[1]});
  }
  return types;
}

TBridgeAnswer TDialogsFunctions::OpenFile(TBridgeCall& Call) {
  return ShowAndAnswer(Call, TFileDialogKind::Open, FileOptions(Call, QStringLiteral("Open file")));
}

TBridgeAnswer TDialogsFunctions::SaveFile(TBridgeCall& Call) {
  TFileDialogOptions options = FileOptions(Call, QStringLiteral("Save file"));
  const QString overwritePrompt = Call.Text(u"overwritePrompt", QStringLiteral("false"));
  // A JSON true or false arrives here as "true" or "false"; any other text, such as "1" or "TRUE",
  // throws. Dispatch then logs the error and the call gets no reply.
  if (overwritePrompt != u"true" && overwritePrompt != u"false")
    throw std::invalid_argument("the member overwritePrompt is neither true nor false");
  options.OverwritePrompt = overwritePrompt == u"true";
  return ShowAndAnswer(Call, TFileDialogKind::Save, options);
}

TBridgeAnswer TDialogsFunctions::SelFolder(TBridgeCall& Call) {
  // Only the title is read; fileName and fileTypes play no part in the folder dialog.
  TFileDialogOptions options;
  options.Title = Call.Text(u"title", QStringLiteral("Save file"));
  return ShowAndAnswer(Call, TFileDialogKind::Folder, options);
}

}  // namespace Lumetra::Browser
