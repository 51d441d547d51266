#include "salvage/word_processor.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/docx/docx_repair.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/recording_word.h"
#include "support/scratch_folder.h"
#include "support/zip_fixture.h"

namespace wexolt {
namespace {

// The names of the entries made directly in the folder while run runs.
std::vector<std::string> NamesMadeIn(const std::string& folder, const std::function<void()>& run) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
  run();
  std::vector<std::string> names;
  alignas(inotify_event) char events[64 * 1024];
  for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
    for (const char* at = events; at < events + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) {
        names.emplace_back(event->name);
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  return names;
}

// An engine made without a word processor has none: it saves nothing, writes no text document,
// not even the ".txt" copy, and leaves alone a word processor that happens to be running.
TEST(AbsentWordProcessor, AnEngineMadeWithoutOneSavesWritesAndEndsNothing) {
  test_support::PrivateTempScope temp;
  test_support::RecordingWord word;
  word.StartStrayInstance();
  test_support::ScratchFolder inputs;
  test_support::ScratchFolder output;
  const std::string input = inputs / "copy.doc";
  const std::string text = inputs / "text.txt";
  test_support::WriteFileBytes(input, "\xD0\xCF damaged");
  test_support::WriteFileBytes(text, "salvaged words");
  {
    CDocRepair doc;
    doc.outputFolder = output.Path() + "/";
    doc.sourcePath = "/damaged/report.doc";
    EXPECT_FALSE(doc.SaveDocThroughWord(input));
    EXPECT_FALSE(doc.WriteDocTextDocument(output / "report.doc_RAW.docx", text));
    EXPECT_EQ(doc.savedCount, 0);

    CDocxRepair docx(".docx");
    docx.outputFolder = output.Path() + "/";
    EXPECT_FALSE(docx.SaveThroughWord(input, output / "report.docx"));
    // It knows that none could be started: its repair zips no scratch package for one.
    const std::string package = inputs / "report.docx";
    test_support::ZipFixture zip;
    zip.AddStored("word/document.xml", "<w:t>salvaged words</w:t>");
    test_support::WriteFileBytes(package, zip.Finish(false));
    const std::vector<std::string> made = NamesMadeIn(temp.PrivateFolder(), [&] {
      EXPECT_TRUE(docx.RepairPackage(package, output.Path() + "/", nullptr, nullptr));
    });
    EXPECT_NE(std::find(made.begin(), made.end(), "TempDirPemby"), made.end());
    EXPECT_EQ(std::count_if(made.begin(), made.end(),
                            [](const std::string& name) { return name.starts_with("temp12swe"); }),
              0);
    EXPECT_FALSE(docx.WriteTextDocument(output / "report.docx_RAW.doc", text));
  }
  EXPECT_TRUE(word.Calls().empty());
  EXPECT_TRUE(word.AnyWindowOpen());
  EXPECT_TRUE(platform::ListFolder(output.Path()).empty());
}

}  // namespace
}  // namespace wexolt
