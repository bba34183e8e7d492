#pragma once
// Every fixed text that the window and the command line both show, and the console line
// prefixes: one place to read, so the two front ends cannot drift apart.
//
// Console lines are "<prefix> <the failure's own text>" on standard output.

#include <string>
#include <string_view>

namespace cloakwing {

inline constexpr std::string_view kEncryptionErrorPrefix = "Encryption error:";
inline constexpr std::string_view kDecryptionErrorPrefix = "Decryption error:";
inline constexpr std::string_view kLogoLoadErrorPrefix = "Logo load error:";
inline constexpr std::string_view kMoveErrorPrefix = "Error moving decrypted file:";
inline constexpr std::string_view kDeleteErrorPrefix = "Delete error:";
inline constexpr std::string_view kHideErrorPrefix = "Hide error:";
// The command line's line, on standard error, for a file written whole with something beside
// it for the user to know (FileOutcome::warning).
inline constexpr std::string_view kWarningPrefix = "Warning:";

// The output folders, made in the working folder.
inline constexpr std::string_view kEncryptionFolderName = "EncryptedFiles";
inline constexpr std::string_view kDecryptionFolderName = "DecryptedFiles";

// Password refusals: the first for encrypting, the second for decrypting.
inline constexpr std::string_view kWeakPasswordText =
    "Password must be 8 chars, with 1 uppercase and 1 special.";
inline constexpr std::string_view kMissingPasswordText = "Please enter a password.";
// Bytes no window could type, said before either rule.
inline constexpr std::string_view kPasswordNotUtf8Text = "the password is not valid UTF-8";
inline constexpr std::string_view kPasswordHoldsNulText = "the password holds a NUL character";

// A dropped or named file that is no ".enc" file; the path follows on the same line.
inline constexpr std::string_view kNotEncryptedFileText = "Not an encrypted file: ";
// After that path, when what lies there is no file and its name does not say what it is.
inline std::string said_what_is_there(const std::string& what_is_there) {
    return what_is_there.empty() ? std::string() : " (" + what_is_there + ")";
}

// The one thing that can be said about a token that does not decrypt: the core cannot tell
// a wrong password from damage, and does not try.
inline constexpr std::string_view kWrongPasswordOrDamageText = "wrong password or corrupted file";

}  // namespace cloakwing
