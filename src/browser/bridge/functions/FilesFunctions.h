// The handlers of kvo.files: test, delete and write files for the page, and extract a file of
// the running app's archive. Paths are resolved by the relative-path rule of the module
// (TBridgeCall::ResolvePath), except the target of extractFile, which is used as given.
#pragma once

#include "browser/bridge/BridgeAnswer.h"

namespace Lumetra::Browser {

class TBridgeCall;

class TFilesFunctions {
 public:
  TFilesFunctions() = delete;

  // kvo.files.fileExists({filePath}): whether a file (not a folder) is there, a link followed.
  static TBridgeAnswer FileExists(TBridgeCall& Call);
  // kvo.files.deleteFile({filePath}): whether the file was deleted. False for a missing path,
  // a folder (or a link to one) and a read-only file: one without its owner's write right,
  // which is kept although its folder would let it go. A link is deleted itself, never what
  // it leads to; a file in use is deleted as any other.
  static TBridgeAnswer DeleteFile(TBridgeCall& Call);
  // kvo.files.writeTextFile({filePath, contents}): creates or replaces the file with the UTF-8
  // byte order mark and every line of `contents` (lines end at CR, LF or CR LF; a final line
  // end adds no empty line) followed by CR LF, creating the missing folders above it. The file
  // is replaced as a whole: a failed write leaves the old one as it was. `contents` given as
  // an array or object fails with a reply, before anything is created.
  static TBridgeAnswer WriteTextFile(TBridgeCall& Call);
  // kvo.files.extractFile({sourceFile, targetFile}), runtime only: writes the archive entry
  // named DirName (of the app settings) followed directly by `sourceFile` ("/data/list.json")
  // to `targetFile`, used as given (a relative one in the current folder). "File not found"
  // for no such entry. A target that cannot be written (a folder, its folder missing) fails
  // with "Cannot write the file ..." and the reason, touching nothing. The target is replaced
  // only by a whole entry: an entry that cannot be read fails with a reply and leaves the
  // target as it was.
  static TBridgeAnswer ExtractFile(TBridgeCall& Call);
};

}  // namespace Lumetra::Browser
