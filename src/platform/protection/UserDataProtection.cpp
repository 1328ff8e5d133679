/*
 * Protects small byte strings with AES-256-GCM under a 32-byte per-user key kept in a key file.
 * Protect reads the key file and, when it cannot, creates one and reads it again; Unprotect only
 * ever reads it. Encrypt lays out header, random nonce, ciphertext and tag, and Decrypt checks the
 * header and tag before returning any plaintext. The key sits in a TProtectionKey that wipes
 * itself at scope end, and the cipher context and file descriptors are released by RAII wrappers
 * on every early return.
 */
#include "platform/protection/UserDataProtection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "platform/ServiceSlot.h"
#include "platform/folders/SpecialFolders.h"

namespace Lumetra::Platform {

namespace {

constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// Every blob starts with these five bytes, and they are fed to GCM as authenticated data, so
// changing them makes the tag check fail. Each blob is 5 + 12 + n + 16 bytes: a 10-byte secret
// gives a 43-byte blob.
constexpr char Header[] = {'L', 'U', 'D', 'P', 1};
constexpr int HeaderSize = sizeof(Header);

// The key bytes, wiped when they go out of scope.
struct TProtectionKey {
  // Zeroed on construction. Copying is deleted, so there is exactly one buffer for the destructor
  // to wipe.
  std::array<unsigned char, KeySize> Bytes{};
  TProtectionKey() = default;
  TProtectionKey(const TProtectionKey&) = delete;
  TProtectionKey& operator=(const TProtectionKey&) = delete;
  ~TProtectionKey() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

struct TCipherContextFree {
  void operator()(EVP_CIPHER_CTX* Context) const { EVP_CIPHER_CTX_free(Context); }
};
using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree>;

// Owns one descriptor. A failed open stores -1, which the destructor skips.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int Fd) : FFd(Fd) {}
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  ~TFileDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  int Get() const { return FFd; }

 private:
  int FFd;
};

// Moves all `Size` bytes with `Transfer` (read or write), going on after interruptions.
template <class TBuffer, class TTransfer>
bool TransferAll(int Fd, TBuffer* Buffer, size_t Size, TTransfer Transfer) {
  // A partial transfer advances and asks for the rest: a read of 20 out of 32 bytes moves on by 20
  // and then asks for 12. A return of 0 counts as failure, so a key file that ends early is
  // rejected.
  while (Size > 0) {
    const ssize_t n = Transfer(Fd, Buffer, Size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Buffer += n;
    Size -= static_cast<size_t>(n);
  }
  return true;
}

// Every missing folder of `Path` (absolute), each created for its owner only.
bool MakeOwnerFolders(const QByteArray& Path) {
  // The search starts at index 1 so the leading '/' does not produce an empty first folder. For
  // "/a/b" it makes "/a", then "/a/b" (no slash left, so the whole path). Folders that already
  // exist are accepted whatever their mode.
  for (qsizetype slash = Path.indexOf('/', 1);; slash = Path.indexOf('/', slash + 1)) {
    const QByteArray folder = slash < 0 ? Path : Path.left(slash);
    if (!folder.isEmpty() && ::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
      return false;
    if (slash < 0) return true;
  }
}

bool ReadKey(const QString& KeyFilePath, TProtectionKey& Key) {
  const TFileDescriptor fd(
      ::open(QFile::encodeName(KeyFilePath).constData(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // The key file must be a regular file of exactly 32 bytes. Anything else fails here, which lets
  // Protect go on to CreateKey.
  if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size != KeySize)
    return false;
  return TransferAll(fd.Get(), Key.Bytes.data(), Key.Bytes.size(), ::read);
}

// Writes a fresh random key beside the key file and links it into place, so a concurrent first
// use by another program never sees a partial key and never replaces one already there.
bool CreateKey(const QString& KeyFilePath) {
  const QByteArray path = QFile::encodeName(KeyFilePath);
  const qsizetype slash = path.lastIndexOf('/');
  // A slash at index 0 or no slash at all means there is no folder to create, so the path is
  // refused.
  if (slash <= 0 || !MakeOwnerFolders(path.left(slash))) return false;
  QByteArray temporary = path + ".XXXXXX";
  // mkostemp replaces the six X's in `temporary` in place, so `temporary` then holds the real
  // unique name.
  const TFileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.Get() < 0) return false;
  TProtectionKey key;
  // The mode is narrowed before any key byte is written. The fsync runs before the link so the
  // linked name never points at unflushed data.
  bool ok = ::fchmod(fd.Get(), 0600) == 0 && RAND_bytes(key.Bytes.data(), KeySize) == 1 &&
            TransferAll(fd.Get(), key.Bytes.data(), key.Bytes.size(), ::write) &&
            ::fsync(fd.Get()) == 0;
  // EEXIST means another process linked its key first; that counts as success, and Protect's
  // second ReadKey then reads that key. The temporary name is unlinked in every case, and the key
  // survives under `path` through the hard link.
  if (ok) ok = ::link(temporary.constData(), path.constData()) == 0 || errno == EEXIST;
  ::unlink(temporary.constData());
  return ok;
}

std::optional<QByteArray> Encrypt(const TProtectionKey& Key, const QByteArray& Data) {
  std::array<unsigned char, NonceSize> nonce{};
  if (RAND_bytes(nonce.data(), NonceSize) != 1) return std::nullopt;
  const TCipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  // The blob is allocated at its final size, and the ciphertext and tag are written straight into
  // it.
  QByteArray blob(HeaderSize + NonceSize + Data.size() + TagSize, Qt::Uninitialized);
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  std::copy(Header, Header + HeaderSize, out);
  std::copy(nonce.begin(), nonce.end(), out + HeaderSize);
  unsigned char* cipherText = out + HeaderSize + NonceSize;
  int length = 0;
  int finalLength = 0;
  const unsigned char empty = 0;
  // For empty data OpenSSL gets a pointer to a local byte rather than a possibly null buffer; the
  // length passed is still 0.
  const auto* in =
      Data.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(Data.constData());
  // Order: choose AES-256-GCM, set the 12-byte IV length, then set key and nonce, feed the header
  // as authenticated data (null output), encrypt, finish (GCM adds no bytes here), check that the
  // output length equals the input length, and append the tag after the ciphertext. Any failing
  // step gives nothing.
  if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, Key.Bytes.data(), nonce.data()) != 1 ||
      EVP_EncryptUpdate(context.get(), nullptr, &length, out, HeaderSize) != 1 ||
      EVP_EncryptUpdate(context.get(), cipherText, &length, in, static_cast<int>(Data.size())) !=
          1 ||
      EVP_EncryptFinal_ex(context.get(), cipherText + length, &finalLength) != 1 ||
      length + finalLength != Data.size() ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagSize, cipherText + Data.size()) !=
          1)
    return std::nullopt;
  return blob;
}

std::optional<QByteArray> Decrypt(const TProtectionKey& Key, const QByteArray& Blob) {
  // The size is negative for any blob shorter than 33 bytes. It is tested before the header
  // comparison, so std::equal never reads past a short blob.
  const qsizetype dataSize = Blob.size() - HeaderSize - NonceSize - TagSize;
  const auto* in = reinterpret_cast<const unsigned char*>(Blob.constData());
  if (dataSize < 0 || !std::equal(Header, Header + HeaderSize, in)) return std::nullopt;
  const TCipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  QByteArray data(dataSize + 1, Qt::Uninitialized);  // one spare byte: never a null buffer
  auto* out = reinterpret_cast<unsigned char*>(data.data());
  const unsigned char* cipherText = in + HeaderSize + NonceSize;
  // The tag is the blob's last 16 bytes, right after the ciphertext.
  QByteArray tag = Blob.right(TagSize);
  int length = 0;
  int finalLength = 0;
  // Same order as Encrypt. DecryptFinal fails when the tag does not match, which happens with a
  // foreign key or a changed header, nonce, ciphertext or tag.
  const bool ok =
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, Key.Bytes.data(), in + HeaderSize) == 1 &&
      EVP_DecryptUpdate(context.get(), nullptr, &length, in, HeaderSize) == 1 &&
      EVP_DecryptUpdate(context.get(), out, &length, cipherText, static_cast<int>(dataSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) == 1 &&
      length + finalLength == dataSize;
  if (!ok) {
    // Plaintext decrypted before the tag check failed is wiped before the buffer is released.
    OPENSSL_cleanse(data.data(), data.size());
    return std::nullopt;
  }
  // Removes the spare byte, leaving exactly the decrypted data.
  data.truncate(dataSize);
  return data;
}

}  // namespace

TUserDataProtection::TUserDataProtection(const QString& KeyFilePath) : FKeyFilePath(KeyFilePath) {}

QString TUserDataProtection::KeyFilePath() const {
  // An empty stored path means the default path, looked up again at each call.
  return FKeyFilePath.isEmpty() ? DefaultKeyFilePath() : FKeyFilePath;
}

QString TUserDataProtection::DefaultKeyFilePath() {
  const QString folder = SpecialFolders().Path(TSpecialFolder::AppData);
  // An unknown folder gives an empty path, and both Protect and Unprotect then fail.
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/Ostrand/Lumetra/UserData.key");
}

std::optional<QByteArray> TUserDataProtection::Protect(const QByteArray& Data) {
  const QString path = KeyFilePath();
  if (path.isEmpty()) return std::nullopt;
  TProtectionKey key;
  // A key file that exists but is not valid is never replaced: CreateKey's link hits EEXIST and
  // reports success, the second ReadKey fails again, and Protect gives nothing.
  if (!ReadKey(path, key) && !(CreateKey(path) && ReadKey(path, key))) return std::nullopt;
  return Encrypt(key, Data);
}

std::optional<QByteArray> TUserDataProtection::Unprotect(const QByteArray& Blob) {
  const QString path = KeyFilePath();
  TProtectionKey key;
  // Unprotect never creates a key, so with no key file yet every blob fails.
  if (path.isEmpty() || !ReadKey(path, key)) return std::nullopt;
  return Decrypt(key, Blob);
}

using UserDataProtectionSlot = TServiceSlot<IUserDataProtection, TUserDataProtection>;

IUserDataProtection& UserDataProtection() { return UserDataProtectionSlot::Current(); }

void SetUserDataProtection(IUserDataProtection* Protection) {
  UserDataProtectionSlot::Replace(Protection);
}

}  // namespace Lumetra::Platform
