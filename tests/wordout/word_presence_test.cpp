/*
 * Tests the two Word presence queries against a recording fake server whose script sets whether
 * Word starts, what version it reports and whether its calls raise. The tests check the answers,
 * the logged automation calls and that every object the server handed out is released.
 */
#include "wordout/word_presence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/automation_registry.h"
#include "support/recording_word.h"

namespace wexolt {
namespace {

using test_support::RecordingWord;
using Calls = std::vector<std::string>;

class WordPresence : public testing::Test {
 protected:
  // Each test makes automation calls on this thread, so it is set up before any test body runs.
  void SetUp() override { platform::InitializeAutomationForThread(); }
};

// The first checks run before any server is registered, and the later ones run with a server that
// refuses to start.
TEST_F(WordPresence, WithoutAServerWordIsMissingAndCountsAsOld) {
  EXPECT_FALSE(IsWordInstalled());
  EXPECT_TRUE(IsOldWord());
  RecordingWord server;
  server.Script().starts = false;
  EXPECT_FALSE(IsWordInstalled());
  EXPECT_TRUE(IsOldWord());
}

TEST_F(WordPresence, InstalledWordIsStartedAndQuit) {
  RecordingWord server;
  EXPECT_TRUE(IsWordInstalled());
  EXPECT_EQ(server.Calls(), Calls{"Application.Quit"});
  EXPECT_TRUE(server.AllObjectsReleased());
  EXPECT_FALSE(server.AnyWindowOpen());
}

TEST_F(WordPresence, OldWordIsAnExactMatchOfTheVersionsBeforeTwelve) {
  struct Case {
    const char* version;
    bool old;
  };
  // The match is on the whole, case-sensitive string: "1.1a" counts as old but "1.1A", "11", "3.0"
  // and strings with padding spaces do not.
  const Case cases[] = {
      {"1.0", true},   {"1.1", true},   {"1.1a", true},   {"2.0", true},    {"6.0", true},
      {"7.0", true},   {"8.0", true},   {"8.5", true},    {"9.0", true},    {"10.0", true},
      {"11.0", true},  {"12.0", false}, {"14.0", false},  {"16.0", false},  {"11.0 ", false},
      {"11", false},   {"1.1A", false}, {"", false},      {"3.0", false},   {" 9.0", false},
  };
  RecordingWord server;
  for (const Case& c : cases) {
    server.Script().version = c.version;
    // The log is cleared so that each case shows exactly one version read followed by one quit.
    server.ClearCalls();
    EXPECT_EQ(IsOldWord(), c.old) << '"' << c.version << '"';
    EXPECT_EQ(server.Calls(), (Calls{"Application.Version", "Application.Quit"}));
  }
  EXPECT_TRUE(server.AllObjectsReleased());
}

// A raising quit changes none of the answers and still leaves no object held.
TEST_F(WordPresence, AQuitThatRaisesIsIgnored) {
  RecordingWord server;
  server.Script().quitRaises = true;
  EXPECT_TRUE(IsWordInstalled());
  server.Script().version = "11.0";
  EXPECT_TRUE(IsOldWord());
  server.Script().version = "12.0";
  EXPECT_FALSE(IsOldWord());
  EXPECT_TRUE(server.AllObjectsReleased());
}

// The log holds only the version read.
TEST_F(WordPresence, AnUnreadableVersionCountsAsOld) {
  RecordingWord server;
  server.Script().versionRaises = true;
  EXPECT_TRUE(IsOldWord());
  EXPECT_EQ(server.Calls(), Calls{"Application.Version"});
  EXPECT_TRUE(server.AllObjectsReleased());
}

}  // namespace
}  // namespace wexolt
