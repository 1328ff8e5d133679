// The letter-shift routine from which the compiler and the runtime host build the archive
// password at run time, so that neither program carries the password itself.
#pragma once

#include <QString>
#include <stdexcept>

namespace Lumetra::Shared {

inline constexpr const char* InvalidKeyCharacterMessage =
    "Invalid character in CalculateWidth key.";
inline constexpr const char* EmptyKeyMessage = "Empty CalculateWidth key.";

// The error raised for a key that holds anything but the capital letters "A" to "Z".
class TCalculationsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shifts every letter of Text back by the key letter of its position ("A" = 0 .. "Z" = 25),
// keeping its case; other characters stay. The key position advances with every character,
// letter or not. The whole key is checked first: an empty key or one with a character outside
// "A" to "Z" raises TCalculationsError and leaves Text unchanged.
void UnshiftLetters(QString& Text, const QString& Key);

// UnshiftLetters() applied to a copy of Text.
QString GetUnshiftedText(const QString& Text, const QString& Key);

// The remainder of A divided by N with the sign of N (0 to N - 1 for a positive N); 0 for an N
// of 0.
int FloorModulo(int A, int N);

// The password of every app archive, built from the build's scrambled text and key. Keep it
// in memory only, for as long as an archive needs it: never log, store or show it.
QString GetArchivePassword();

}  // namespace Lumetra::Shared
