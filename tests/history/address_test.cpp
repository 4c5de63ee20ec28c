// Server addresses: what counts as one, the password masked or dropped, and
// the spool's file named after the address without its password.
#include "history/address.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "history/watch_history.h"
#include "settings/secrets_file.h"
#include "textfile/file_io.h"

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
  EXPECT_EQ(passwordOf(cases[0].address), "s3cr@t");
  EXPECT_EQ(passwordOf(cases[1].address), "pw");
  EXPECT_EQ(passwordOf("postgresql://k:a%26b%25@h/d"), "a&b%");
  EXPECT_EQ(passwordOf(cases[5].address), "");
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

// A watch's history= line holds the address without its password; the
// password lives in Kelvane.secrets and is joined in when the history is
// opened.
TEST(Address, AWatchsHistoryJoinsThePasswordFromItsSecrets) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("kelvane-watch-history-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string cnf = (dir / "w.cnf").string();
  const std::string secrets = settings::secretsPathFor(cnf);
  std::ofstream(secrets) << "notify=json://h/x?token=T\n";
  const struct {
    const char* typed;     // as the dialog's boxes hold it
    const char* password;  // typed in the password box
    const char* line;      // the history= line kept; "" for none
    const char* opened;    // the history then used
  } cases[] = {
      {"postgresql://kel@db:5432/h", "p&w d", "postgresql://kel@db:5432/h",
       "postgresql://kel@db:5432/h?password=p%26w%20d"},
      {"postgresql://kel:old@db/h?sslmode=require", "", "postgresql://kel@db/h?sslmode=require",
       "postgresql://kel@db/h?sslmode=require&password=old"},
      {"postgresql://kel@db/h", "", "postgresql://kel@db/h", "postgresql://kel@db/h"},
      {"runs.sqlite", "ignored", "runs.sqlite", "runs.sqlite"},
      {"", "", "", "kelvane-history.sqlite"},
  };
  for (const auto& c : cases) {
    settings::Settings values;
    values.keyed = {{u"fetch", u"direct"}, {u"History", u"old"}};
    std::string why;
    ASSERT_TRUE(keepWatchHistory(cnf, c.typed, c.password, &values, &why)) << why;
    const auto line = settings::keyedValue(values, kHistoryKey);
    EXPECT_EQ(line ? textfile::toUtf8(*line) : "", c.line) << c.typed;
    EXPECT_EQ(values.keyed.front().first, u"fetch");
    const auto opened = watchHistory(cnf, values, &why);
    ASSERT_TRUE(opened) << why;
    const std::string expected = fs::path(c.opened).is_absolute() || isServerAddress(c.opened)
                                     ? c.opened
                                     : (dir / c.opened).string();
    EXPECT_EQ(*opened, expected) << c.typed;
    // The secrets file keeps the notification targets, only the owner reads it.
    const std::string kept = textfile::readFileBytes(secrets).value_or("");
    EXPECT_NE(kept.find("notify=json://h/x?token=T\n"), std::string::npos) << kept;
    struct stat st {};
    ASSERT_EQ(::stat(secrets.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // A secrets file that cannot be read is said, not passed over.
  settings::Settings values;
  values.keyed = {{u"history", u"postgresql://kel@db/h"}};
  fs::remove(secrets);
  fs::create_directory(secrets);
  std::string why;
  EXPECT_FALSE(watchHistory(cnf, values, &why));
  EXPECT_NE(why.find("Kelvane.secrets"), std::string::npos) << why;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvane::history
