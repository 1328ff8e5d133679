// The handlers of kvo.folders: test, create, delete and list folders for the page, and name the
// user's standard folders. Paths are resolved by the relative-path rule of the module
// (TBridgeCall::ResolvePath); every folder answered ends with "/".
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TFoldersFunctions {
 public:
  TFoldersFunctions() = delete;

  // kvo.folders.dirExists({dirPath}): whether a folder is there, a link followed.
  static TBridgeAnswer DirExists(TBridgeCall& Call);
  // kvo.folders.createDir({dirPath}): true when the folder is there already, else whether that
  // one folder could be made (missing folders above it are not).
  static TBridgeAnswer CreateDir(TBridgeCall& Call);
  // kvo.folders.deleteDir({dirPath}): whether the folder and everything in it could be deleted
  // (TSysUtils::DeleteDirectory: a link inside is removed, never what it leads to).
  static TBridgeAnswer DeleteDir(TBridgeCall& Call);
  // kvo.folders.listFiles({dirPath, fileMask, allDirs}): the full paths of the files (every
  // entry that is not a folder) whose names match the mask (Shared::TFileMask), in the order
  // the folder lists them; with `allDirs` "true" (any letter case, or the JSON true) the
  // sub-folders' files too, each sub-folder's at the place it is met. A link to a folder is
  // not entered. Every path is a JSON string, joined by ", ". A mask that cannot be read ends
  // the call without a reply.
  static TBridgeAnswer ListFiles(TBridgeCall& Call);

  // The standard folders: the user's temporary folder (TMPDIR, else /tmp), documents folder,
  // desktop, application data (XDG_CONFIG_HOME) and the running program's folder.
  static TBridgeAnswer GetTempDir(TBridgeCall& Call);
  static TBridgeAnswer GetUserDocumentsDir(TBridgeCall& Call);
  static TBridgeAnswer GetUserDesktopDir(TBridgeCall& Call);
  static TBridgeAnswer GetAppExecutableDir(TBridgeCall& Call);
  static TBridgeAnswer GetAppDataDir(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
