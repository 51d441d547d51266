/*
 * Tests MakeGuidName, which returns random names shaped as braced version-4 GUIDs in upper-case
 * hex, and IsGuidName, the matcher that picks such names out. The tests cover the shape,
 * uniqueness both in one thread and across threads, and that each random digit takes its full
 * range of values. They also check that the matcher accepts every made name and rejects near
 * misses.
 */
#include "platform/guid_name.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace wexolt::platform {
namespace {

// Positions in "{XXXXXXXX-XXXX-4XXX-VXXX-XXXXXXXXXXXX}".
constexpr std::size_t kVersionDigit = 15;
// Position 20 is the first digit of the fourth group. The variant allows only 8, 9, A and B there,
// so it has four values instead of sixteen.
constexpr std::size_t kVariantDigit = 20;

std::vector<std::string> MakeNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(MakeGuidName());
  return names;
}

// Positions 0 and 37 are the braces, and 9, 14, 19 and 24 the hyphens; every other position of the
// 38 is a hex digit.
bool IsHexDigitPosition(std::size_t position) {
  return position != 0 && position != 37 && position != 9 && position != 14 && position != 19 &&
         position != 24;
}

TEST(GuidName, HasTheShapeOfAVersion4Guid) {
  const std::regex shape(
      "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  // Made names must be exactly 38 characters and use only upper-case digits.
  for (const std::string& name : MakeNames(500)) {
    ASSERT_EQ(name.size(), 38u) << name;
    ASSERT_TRUE(std::regex_match(name, shape)) << name;
  }
}

TEST(GuidName, NamesAreDistinct) {
  const std::vector<std::string> names = MakeNames(10000);
  const std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
}

// Distinct names could still come from a source that fills only some of the bytes; every digit
// outside the fixed version nibble must take every value open to it.
TEST(GuidName, EveryRandomDigitTakesAllItsValues) {
  const std::vector<std::string> names = MakeNames(1000);
  for (std::size_t position = 0; position < names.front().size(); ++position) {
    // The version digit is always 4, so it is skipped rather than expected to vary.
    if (!IsHexDigitPosition(position) || position == kVersionDigit) continue;
    std::set<char> seen;
    for (const std::string& name : names) seen.insert(name[position]);
    // Across 1000 names, each random digit must show all 16 values, except the variant digit,
    // which must show its 4.
    const std::size_t expected = position == kVariantDigit ? 4 : 16;
    EXPECT_EQ(seen.size(), expected) << "digit at position " << position;
  }
}

// The sweep of an earlier run's scratch deletes every folder IsGuidName matches: it must know each
// name MakeGuidName gives, and no name of another shape.
TEST(GuidName, IsGuidNameKnowsTheMadeNamesAndNoOtherShape) {
  for (const std::string& name : MakeNames(200)) {
    EXPECT_TRUE(IsGuidName(name)) << name;
  }
  // IsGuidName checks the shape only, so lower-case digits, a version digit of 0 and a variant
  // digit of F are all accepted. A missing brace, a suffix, a short group, a moved hyphen,
  // underscores, a non-hex letter or an inner space are rejected.
  const struct {
    const char* name;
    bool guid;
  } cases[] = {
      {"{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}", true},
      {"{0A1B2C3D-4E5F-0A6B-FC7D-9E0F1A2B3C4D}", true},
      {"", false},
      {"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", false},
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", false},
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}.docx", false},
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4}", false},
      {"(0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D)", false},
      {"{0A1B2C3D4-E5F-4A6B-8C7D-9E0F1A2B3C4D}", false},
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D-}", false},
      {"{0A1B2C3D_4E5F_4A6B_8C7D_9E0F1A2B3C4D}", false},
      {"{0A1B2C3G-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", false},
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4 }", false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(IsGuidName(test.name), test.guid) << test.name;
  }
}

TEST(GuidName, ThreadsCallingAtOnceGetDistinctNames) {
  constexpr int kThreads = 8;
  constexpr int kNamesEach = 1000;
  std::vector<std::vector<std::string>> namesByThread(kThreads);
  std::vector<std::thread> threads;
  for (auto& names : namesByThread) {
    threads.emplace_back([&names] { names = MakeNames(kNamesEach); });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& names : namesByThread) distinct.insert(names.begin(), names.end());
  // 8 threads times 1000 names must give 8000 distinct names.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kNamesEach));
}

}  // namespace
}  // namespace wexolt::platform
