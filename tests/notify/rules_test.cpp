// Rules as written, targets as shown, and changes as a notice tells them.
#include "notify/rules.h"

#include <gtest/gtest.h>

#include "notify/message.h"
#include "notify/secrets.h"

namespace kelvane::notify {
namespace {

TEST(Rules, WrittenRulesAreReadOrRefused) {
  const struct {
    const char* text;
    bool valid;
    RuleKind kind;
    const char* subject;
    double number;
  } cases[] = {
      {"changed", true, RuleKind::Changed, "", 0},
      {"\"みかん\" below 300", true, RuleKind::Below, "みかん", 300},
      {"「みかん」 above ￥１，２８０", true, RuleKind::Above, "みかん", 1280},
      {"\"A\" drops 10%", true, RuleKind::Drops, "A", 10},
      {"\"A\" drops 5％", true, RuleKind::Drops, "A", 5},
      {"\"A\" lowest 30d", true, RuleKind::Lowest, "A", 30},
      {"  shows \"在庫あり\" ", true, RuleKind::Shows, "在庫あり", 0},
      {"hides 「売り切れ」", true, RuleKind::Hides, "売り切れ", 0},
      {"\"A\" drops 10", false, {}, "", 0},  // no %
      {"\"A\" lowest 0d", false, {}, "", 0},
      {"\"A\" below", false, {}, "", 0},
      {"\"A\" below 3 yen", false, {}, "", 0},
      {"below 300", false, {}, "", 0},  // no label
      {"shows", false, {}, "", 0},
      {"\"\" below 3", false, {}, "", 0},
      {"changed now", false, {}, "", 0},
      {"sometimes", false, {}, "", 0},
      {"", false, {}, "", 0},
      {"shows \"unclosed", false, {}, "", 0},
  };
  for (const auto& c : cases) {
    const auto parsed = parseRule(c.text);
    ASSERT_EQ(std::holds_alternative<Rule>(parsed), c.valid) << c.text;
    if (!c.valid) {
      EXPECT_NE(std::get<std::string>(parsed).find("not a rule"), std::string::npos);
      continue;
    }
    const Rule& r = std::get<Rule>(parsed);
    EXPECT_EQ(r.kind, c.kind) << c.text;
    EXPECT_EQ(r.subject, c.subject) << c.text;
    EXPECT_EQ(r.number, c.number) << c.text;
  }
}

TEST(Rules, TargetsAreShownWithoutTheirSecrets) {
  const struct {
    const char* target;
    const char* shown;
    const char* secret;  // must not survive maskedIn
  } cases[] = {
      {"json://127.0.0.1:8080/hook/s3cr3tTOKEN", "json://127.0.0.1:8080/****", "s3cr3tTOKEN"},
      {"mailto://me:hunter22@example.com", "mailto://me:****@example.com", "hunter22"},
      {"discord://123456/abcdefTOKEN", "discord://****", "abcdefTOKEN"},
      {"ntfy://ntfy.sh/my-topic?auth=tk_XYZ", "ntfy://ntfy.sh/****", "tk_XYZ"},
      {"family", "family", nullptr},  // a tag of the user's own configuration
  };
  for (const auto& c : cases) {
    EXPECT_EQ(maskTarget(c.target), c.shown);
    if (!c.secret) continue;
    const std::string said =
        maskedIn(std::string("error sending to ") + c.target + " (" + c.secret + ")", c.target);
    EXPECT_EQ(said.find(c.secret), std::string::npos) << said;
  }
}

TEST(Rules, ChangesReadAsAPersonWouldSayThem) {
  const struct {
    const char16_t *before, *after;
    const char* said;
  } cases[] = {
      {u"・みかん（有田）\t￥298\nりんご\t￥120", u"・みかん（有田）\t￥318\nりんご\t￥120",
       "みかん（有田）: ￥298 → ￥318\n"},
      {u"バッテリー 10000mAh ￥3,980", u"バッテリー 10000mAh ￥3,480",
       "バッテリー 10000mAh: ￥3,980 → ￥3,480\n"},
      {u"在庫あり", u"売り切れ", "在庫あり → 売り切れ\n"},
      {u"a\nb", u"a", "- b\n"},
      {u"a", u"a\nc", "+ c\n"},
      {u"1\n2\n3", u"4\n5\n6", "1 → 4\n2 → 5\n… 1 more\n"},  // capped at two lines here
  };
  for (const auto& c : cases) EXPECT_EQ(changeLines(c.before, c.after, 2), c.said);
}

}  // namespace
}  // namespace kelvane::notify
