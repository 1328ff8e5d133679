// The single-instance mark of one app: a lock file named after the app's ID in the user's
// private runtime folder (see TSpecialFolder::Runtime: the session's, else one of the user's
// own in the temporary folder, else one in the user's cache folder when another user took that
// name first), which no other user can reach. The mark exists while any process of the app
// holds it, second windows included, and goes away by itself when the last of them ends (locks
// die with their process).
//
// Every holder keeps a shared lock on the file. Whether the mark already existed is learnt by
// first asking for the exclusive lock without waiting: it is granted only when no other process
// holds the file.
#pragma once

#include <QString>

namespace Lumetra::Runtime {

class TInstanceLock {
 public:
  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // The lock file of the app `AppID` (a checked, single path component).
  static QString LockFilePath(const QString& AppID);

  // Takes the mark of `AppID` and holds it until this object ends. True when another process
  // held it already, and also when the mark cannot be taken (no private runtime folder: it is
  // a link, another user's or open to others; the lock file is a link, another user's or cannot
  // be opened): another instance may then run, and a single-instance app never opens twice for
  // want of its mark.
  bool Acquire(const QString& AppID);
  bool IsHeld() const { return FHandle >= 0; }

 private:
  int FHandle = -1;
};

}  // namespace Lumetra::Runtime
