// Protection of small secrets for the current user: bytes in, protected bytes out, and back.
// The protected bytes can be stored in any file; only the same user's key opens them again.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Lumetra::Platform {

class IUserDataProtection {
 public:
  virtual ~IUserDataProtection() = default;
  // The protected form of `Data`; nothing when it cannot be protected.
  virtual std::optional<QByteArray> Protect(const QByteArray& Data) = 0;
  // The data that `Blob` protects; nothing when `Blob` is not a protected form this user's key
  // opens (damaged, foreign, or no key yet).
  virtual std::optional<QByteArray> Unprotect(const QByteArray& Blob) = 0;
};

// AES-256-GCM under a random 32-byte key kept in a file that only its owner may read (mode
// 0600), created on the first protection. A protected form is the four bytes "LUDP", a format
// version byte (1), a 12-byte random nonce, the ciphertext and the 16-byte authentication tag;
// the first five bytes are authenticated with the data.
//
// This keeps the secret from anyone who reads the file that holds it without the key file
// (backups, copies, other users); like any per-user protection it does not keep it from the
// same user's own programs.
class TUserDataProtection : public IUserDataProtection {
 public:
  // The key file below the user's configuration folder (DefaultKeyFilePath, evaluated at use).
  TUserDataProtection() = default;
  explicit TUserDataProtection(const QString& KeyFilePath);

  std::optional<QByteArray> Protect(const QByteArray& Data) override;
  std::optional<QByteArray> Unprotect(const QByteArray& Blob) override;

  QString KeyFilePath() const;
  // XDG_CONFIG_HOME + "/Ostrand/Lumetra/UserData.key"; empty when that folder is unknown.
  static QString DefaultKeyFilePath();

 private:
  QString FKeyFilePath;
};

// The service in use: a TUserDataProtection with the default key file unless a test has put
// another in place.
IUserDataProtection& UserDataProtection();
// Puts `Protection` in place (not owned); nullptr restores the default.
void SetUserDataProtection(IUserDataProtection* Protection);

}  // namespace Lumetra::Platform
