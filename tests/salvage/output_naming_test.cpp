#include "salvage/output_naming.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/utc_clock.h"
#include "support/planted_files.h"
#include "support/scoped_time_zone.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using test_support::EntryNames;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// A clock stopped at one moment, counting how often it is read.
class FixedClock final : public platform::UtcClock {
 public:
  explicit FixedClock(int year, int month, int day) {
    moment_.year = year;
    moment_.month = month;
    moment_.day = day;
    moment_.hour = 23;
    moment_.minute = 59;
  }
  platform::UtcDateTime Now() const override {
    ++reads;
    return moment_;
  }
  mutable int reads = 0;

 private:
  platform::UtcDateTime moment_;
};

TEST(MonthName, EnglishNamesForOneToTwelveAndNothingElse) {
  const std::vector<std::string> names = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(GetMonthName(month), names[static_cast<std::size_t>(month - 1)]);
  }
  for (const int outside : {0, 13, -1, -12}) {
    EXPECT_EQ(GetMonthName(outside), "") << outside;
  }
}

TEST(DateText, DayMonthNameAndYearWithoutLeadingZeros) {
  const struct {
    int year, month, day;
    const char* text;
  } cases[] = {
      {2011, 3, 5, "5 March 2011"},
      {2011, 6, 7, "7 June 2011"},
      {2024, 12, 31, "31 December 2024"},
      {2009, 1, 10, "10 January 2009"},
      {987, 10, 1, "1 October 987"},
      {2011, 13, 5, "5  2011"},  // a month out of range leaves its place empty
  };
  for (const auto& test : cases) {
    EXPECT_EQ(GetDateText(FixedClock(test.year, test.month, test.day)), test.text);
  }
}

// Fourteen hours east of Greenwich the local date is a day ahead for ten hours of each UTC day,
// twelve hours west a day behind for the other twelve: at any time one of them differs.
TEST(DateText, TheSystemClockGivesTheUtcDate) {
  const auto utcText = [] {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    ::gmtime_r(&now, &fields);
    return std::to_string(fields.tm_mday) + " " + GetMonthName(fields.tm_mon + 1) + " " +
           std::to_string(fields.tm_year + 1900);
  };
  for (const char* zoneName : {"XXX-14", "YYY+12"}) {
    test_support::ScopedTimeZone zone(zoneName);
    const std::string before = utcText();
    const std::string text = GetDateText();
    const std::string after = utcText();
    EXPECT_TRUE(text == before || text == after) << zoneName << ": " << text;
  }
}

TEST(RunFolderName, TakesTheFirstFreeNameCountingFromZeroAndCreatesNothing) {
  const struct {
    const char* title;
    std::vector<std::string> taken;  // a trailing "/" plants a folder, otherwise a file
    std::string expected;
  } cases[] = {
      {"free", {}, "Rec_5 March 2011/"},
      {"a folder of the name", {"Rec_5 March 2011/"}, "Rec_5 March 2011(0)/"},
      {"a file of the name", {"Rec_5 March 2011"}, "Rec_5 March 2011(0)/"},
      {"two taken", {"Rec_5 March 2011/", "Rec_5 March 2011(0)/"}, "Rec_5 March 2011(1)/"},
      {"a gap is filled", {"Rec_5 March 2011/", "Rec_5 March 2011(1)/"}, "Rec_5 March 2011(0)/"},
      {"only a numbered one", {"Rec_5 March 2011(0)/"}, "Rec_5 March 2011/"},
      {"another day", {"Rec_4 March 2011/", "Rec_5 March 20110/"}, "Rec_5 March 2011/"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.title);
    ScratchFolder destination;
    for (const std::string& name : test.taken) {
      if (name.ends_with("/")) {
        ASSERT_TRUE(platform::CreateFolder(destination / name));
      } else {
        WriteFileBytes(destination / name, "taken");
      }
    }
    const std::vector<std::string> before = EntryNames(destination.Path());
    const FixedClock clock(2011, 3, 5);

    EXPECT_EQ(MakeOutputRootPath(destination.Path() + "/", clock), destination / test.expected);
    EXPECT_EQ(EntryNames(destination.Path()), before);
    // The date is read once for all the tries.
    EXPECT_EQ(clock.reads, 1);
  }
}

TEST(RunFolderName, ADestinationAtTheRootGetsNoDoubledSeparator) {
  ASSERT_FALSE(platform::PathExists("/Rec_7 June 2011"));
  EXPECT_EQ(MakeOutputRootPath("/", FixedClock(2011, 6, 7)), "/Rec_7 June 2011/");
}

// A destination that claims every number does not hold the command: it gets no folder at all.
TEST(RunFolderName, GivesNoNameWhenEveryNumberIsTaken) {
  ScratchFolder destination;
  WriteFileBytes(destination / "Rec_5 March 2011", "");
  for (int n = 0; n < 10000; ++n) {
    WriteFileBytes(destination / ("Rec_5 March 2011(" + std::to_string(n) + ")"), "");
  }
  EXPECT_EQ(MakeOutputRootPath(destination.Path() + "/", FixedClock(2011, 3, 5)), "");

  platform::RemoveFile(destination / "Rec_5 March 2011(9999)");
  EXPECT_EQ(MakeOutputRootPath(destination.Path() + "/", FixedClock(2011, 3, 5)),
            destination / "Rec_5 March 2011(9999)/");
}

TEST(MakeRepairedDocName, TakesTheInputsNameFirstAndNumbersTheRest) {
  EXPECT_EQ(MakeRepairedDocName("/out/", "/in/report.doc", 0), "/out/report.doc");
  EXPECT_EQ(MakeRepairedDocName("/out/", "report.doc", 0), "/out/report.doc");
  EXPECT_EQ(MakeRepairedDocName("/out/", "/in/report.doc", 1), "/out/RepFile1.doc");
  EXPECT_EQ(MakeRepairedDocName("/out/", "/in/report.doc", 12), "/out/RepFile12.doc");
}

TEST(MakeRepairedDocName, CountsTheWholePathInCharacters) {
  const std::string folder = "/" + std::string(240, 'f') + "/";  // 242 characters
  // 13 characters of name, "é" being two bytes but one character: 255 characters in all.
  const std::string fits = "r\xC3\xA9port123.doc";
  ASSERT_EQ(folder.size() + fits.size(), 256u);
  EXPECT_EQ(MakeRepairedDocName(folder, "/in/" + fits, 0), folder + fits);
  const std::string tooLong = "r\xC3\xA9port1234.doc";  // 256 characters
  EXPECT_EQ(MakeRepairedDocName(folder, "/in/" + tooLong, 0), folder + "RepFile0.doc");
}

// A name of multi-byte characters can outgrow what the file system takes for one name long
// before the path reaches 255 characters; it takes the fall-back name too, or nothing is saved.
TEST(IsOutputPathTooLong, LimitsThePathInCharactersAndTheNameInBytes) {
  const std::string e = "\xC3\xA9";  // one character, two bytes
  std::string name127;
  for (int i = 0; i < 127; ++i) {
    name127 += e;
  }
  const struct {
    std::string path;
    bool tooLong;
  } cases[] = {
      {"/" + std::string(254, 'a'), false},
      {"/" + std::string(255, 'a'), true},
      {"/o/" + name127 + "a", false},   // 255 bytes of name
      {"/o/" + name127 + "ab", true},   // 256 bytes, 131 characters of path
  };
  for (const auto& test : cases) {
    EXPECT_EQ(IsOutputPathTooLong(test.path), test.tooLong) << test.path.size();
  }
  EXPECT_EQ(MakeRepairedDocName("/o/", "/in/" + name127 + "ab", 0), "/o/RepFile0.doc");
}

TEST(FileOutputFolder, TakesTheFirstFreeNameCountingFromZero) {
  const struct {
    const char* title;
    std::vector<std::string> taken;  // a trailing "/" plants a folder, "@" a dangling link
    std::string expected;
  } cases[] = {
      {"free", {}, "a.doc/"},
      {"a folder of the name", {"a.doc/"}, "a.doc(0)/"},
      {"a plain file of the name", {"a.doc"}, "a.doc(0)/"},
      {"a dangling link of the name", {"@a.doc"}, "a.doc(0)/"},
      {"two taken", {"a.doc/", "a.doc(0)/"}, "a.doc(1)/"},
      {"a gap is filled", {"a.doc/", "a.doc(1)/"}, "a.doc(0)/"},
      {"only a numbered one", {"a.doc(0)/"}, "a.doc/"},
      {"another name", {"b.doc/", "a.doc.txt"}, "a.doc/"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.title);
    ScratchFolder run;
    for (const std::string& name : test.taken) {
      if (name.starts_with("@")) {
        ASSERT_EQ(::symlink((run / "nowhere").c_str(), (run / name.substr(1)).c_str()), 0);
      } else if (name.ends_with("/")) {
        ASSERT_TRUE(platform::CreateFolder(run / name));
      } else {
        WriteFileBytes(run / name, "taken");
      }
    }
    const std::vector<std::string> before = EntryNames(run.Path());

    EXPECT_EQ(MakeFileOutputFolder(run.Path() + "/", "a.doc"), run / test.expected);
    EXPECT_EQ(EntryNames(run.Path()), before) << "nothing is made";
  }
}

TEST(FileOutputFolder, GivesNoFolderWithoutARunFolder) {
  EXPECT_EQ(MakeFileOutputFolder("", "a.doc"), "");
  ScratchFolder run;
  EXPECT_EQ(MakeFileOutputFolder(run.Path(), "a.doc"), "") << "no trailing separator";
}

}  // namespace
}  // namespace wexolt
