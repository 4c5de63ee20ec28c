// Server addresses: what counts as one, the password masked or dropped, and
// the spool's file named after the address without its password.
#include "history/address.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kelvane::history {
namespace {

TEST(Address, PasswordsAreMaskedOrDroppedWhereverTheyAre) {
  const struct {
    const char* address;
    const char* masked;
    const char* without;
  } cases[] = {
      {"postgresql://kel:s3cr@t@db.example:5432/hist", "postgresql://kel:***@db.example:5432/hist",
       "postgresql://kel@db.example:5432/hist"},
      {"postgres://kel@db/hist?password=pw&sslmode=require",
       "postgres://kel@db/hist?password=***&sslmode=require",
       "postgres://kel@db/hist?sslmode=require"},
      {"postgresql://db/h?sslmode=disable&password=pw",
       "postgresql://db/h?sslmode=disable&password=***", "postgresql://db/h?sslmode=disable"},
      {"postgresql://k:pw@/h?host=/run/pg:x", "postgresql://k:***@/h?host=/run/pg:x",
       "postgresql://k@/h?host=/run/pg:x"},
      {"postgresql://", "postgresql://", "postgresql://"},
      {"/home/u/a:b@c.sqlite", "/home/u/a:b@c.sqlite", "/home/u/a:b@c.sqlite"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(maskedAddress(c.address), c.masked);
    EXPECT_EQ(addressWithoutPassword(c.address), c.without);
  }
  EXPECT_EQ(withoutPasswords("bad token \"s3cr@t\" in pw", cases[0].address),
            "bad token \"***\" in pw");
  EXPECT_TRUE(isServerAddress("postgres://x"));
  EXPECT_FALSE(isServerAddress("history.sqlite"));
}

TEST(Address, TheSpoolLivesBesideTheSettingsOrInTheStateFolder) {
  const std::string address = "postgresql://kel:pw@db.example:5432/hist";
  const std::string name = "kelvane-spool-kel@db.example_5432_hist.sqlite";
  const std::string folder = std::filesystem::temp_directory_path().string();
  EXPECT_EQ(spoolPathFor(address, folder + "/prices.cnf"), folder + "/" + name);
  ::setenv("XDG_STATE_HOME", "/var/state", 1);
  EXPECT_EQ(spoolPathFor(address, ""), "/var/state/kelvane/" + name);
  // A folder that cannot be written (one that is not there: a read-only
  // mount cannot be made by a test running as root).
  EXPECT_EQ(spoolPathFor(address, "/absent/prices.cnf"), "/var/state/kelvane/" + name);
  ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace kelvane::history
