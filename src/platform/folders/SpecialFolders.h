// The user's special folders (documents, desktop, application data, temporary files).
#pragma once

#include <QString>

namespace Lumetra::Platform {

enum class TSpecialFolder {
  Documents,     // the user's documents folder
  Desktop,       // the user's desktop
  AppData,       // roaming application data: XDG_CONFIG_HOME
  LocalAppData,  // local application data: XDG_DATA_HOME
  Temp,          // the user's temporary folder: TMPDIR
  Runtime,       // per-session runtime files (locks, sockets): XDG_RUNTIME_DIR when private,
                 // else a private folder of the user's own in the temporary folder, else one
                 // in the user's cache folder when that name is taken
};

class ISpecialFolders {
 public:
  virtual ~ISpecialFolders() = default;
  // The folder's absolute path without a trailing "/", or an empty text when it cannot be
  // determined.
  virtual QString Path(TSpecialFolder folder) const = 0;
};

// The service in use: the XDG folders unless a test has put another in place.
ISpecialFolders& SpecialFolders();
// Puts `folders` in place (not owned); nullptr restores the XDG folders.
void SetSpecialFolders(ISpecialFolders* folders);

}  // namespace Lumetra::Platform
