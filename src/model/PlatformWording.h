#pragma once

#include <QString>

// Texts that name a component of another desktop platform use the word of the component that
// stands in for it here. They are kept together so the mapping is visible in one place:
//   "this Mac"                       -> "this computer"
//   "Touch ID or your login password" -> "your login password"
//   "Keychain"                       -> "the system keyring"
//   "macOS Keychain" (opening a sentence) -> "System keyring"
//   "login keychain", "Keychain item" -> "login keyring", "keyring item"
//   "macOS" (the system acting)      -> "The system"
//   "Keychain Access" (the app)      -> "your keyring manager"
//   OCR mode title "Apple Vision"    -> "On-device"
// Stored raw values never change ("appleVision" stays the setting's value).
namespace orvu::wording {

inline QString thisComputer() { return QStringLiteral("this computer"); }
inline QString ownerAuthentication() { return QStringLiteral("your login password"); }
inline QString keyring() { return QStringLiteral("the system keyring"); }
// The same without its article, for sentences that already have one ("The secure … item").
inline QString keyringNoun() { return QStringLiteral("system keyring"); }
// The store's name at the start of a sentence ("System keyring access is required …").
inline QString keyringSentenceStart() { return QStringLiteral("System keyring"); }
// "This Mac" at the start of a sentence.
inline QString thisComputerCapitalised() { return QStringLiteral("This computer"); }
inline QString onDeviceEngineTitle() { return QStringLiteral("On-device"); }
// The keyring at the start of a sentence ("macOS Keychain did not respond…").
inline QString keyringCapitalised() { return QStringLiteral("The system keyring"); }
// "login keychain" and "Keychain item".
inline QString loginKeyring() { return QStringLiteral("login keyring"); }
inline QString keyringItem() { return QStringLiteral("keyring item"); }
// The system acting ("macOS could not release…").
inline QString theSystem() { return QStringLiteral("The system"); }
// The program that shows and removes keyring items.
inline QString keyringManager() { return QStringLiteral("your keyring manager"); }

} // namespace orvu::wording
