// Where a history lives: a SQLite file's path, or a PostgreSQL server's
// address (postgresql://user:password@host:port/database?options). A
// password in an address is never shown: messages carry the masked address.
#pragma once

#include <string>
#include <string_view>

namespace kelvane::history {

bool isServerAddress(std::string_view address);

// The address with its password (in the user part or as an option) replaced
// by "***"; a path stays as it is.
std::string maskedAddress(std::string_view address);

// The address without its password at all.
std::string addressWithoutPassword(std::string_view address);

// The password an address carries (in its user part, else as an option),
// percent-decoded; empty for none and for a path.
std::string passwordOf(std::string_view address);

// A message with every password of the address in it replaced by "***".
std::string withoutPasswords(std::string message, std::string_view address);

// The local file that keeps the runs a server could not take: beside the
// settings file when there is one and its folder can be written, else in
// $XDG_STATE_HOME/kelvane/, named after the server's address without its
// password.
std::string spoolPathFor(std::string_view address, const std::string& settingsPath);

}  // namespace kelvane::history
