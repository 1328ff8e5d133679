// The single-instance lock of a program or an app: a lock file named after it in the user's
// private runtime folder (see TSpecialFolder::Runtime: the session's, else one of the user's
// own in the temporary folder, else one in the user's cache folder when another user took that
// name first), which no other user can reach. A lock dies with its process, so a process that
// was killed never leaves it behind.
//
// Two ways of holding it:
// - the mark (Acquire): every holder keeps a shared lock on the file, so the mark exists while
//   any of them runs (an app's second windows included). Whether it existed already is learnt by
//   first asking for the exclusive lock without waiting: it is granted only when no other
//   process holds the file.
// - the exclusive hold (AcquireExclusive): one process at a time, the others find it held until
//   that process releases it or ends.
#pragma once

#include <QString>

namespace Lumetra::Platform {

class TInstanceLock {
 public:
  enum class TExclusive {
    Taken,          // this object holds the lock now
    HeldElsewhere,  // another process (or another object of this one) holds it
    Unavailable,    // the lock file cannot be had safely (see LockFilePath)
  };

  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // The lock file of `Name` (a single path component) in the private runtime folder; empty when
  // there is no such folder.
  static QString LockFilePath(const QString& Name);

  // Takes the mark of `Name` and holds it until this object ends. True when another process
  // held it already, and also when the mark cannot be taken (no private runtime folder: it is
  // a link, another user's or open to others; the lock file is a link, another user's or cannot
  // be opened): another instance may then run, and a single-instance app never opens twice for
  // want of its mark.
  bool Acquire(const QString& Name);
  // Takes the exclusive hold of `Name` without waiting, under the same checks as the mark. An
  // object holding the mark finds the hold taken elsewhere.
  TExclusive AcquireExclusive(const QString& Name);
  // Gives up what this object holds (also done when it ends).
  void Release();
  bool IsHeld() const { return FHandle >= 0; }

 private:
  int FHandle = -1;
  bool FExclusive = false;
};

}  // namespace Lumetra::Platform
