#pragma once
// The system keyring, kept apart from the toolkit's headers (their keywords clash with GLib's).
#include <optional>
#include <string>

namespace korva::platform::keyring {

// Looks up the secret stored under service=korva and key=`key`; nothing when the keyring or
// the item is missing.
std::optional<std::string> lookup(const std::string& key);

}  // namespace korva::platform::keyring
