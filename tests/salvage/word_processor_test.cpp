#include "salvage/word_processor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/docx/docx_repair.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/recording_word.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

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
    EXPECT_TRUE(docx.wordNotStarted);
    EXPECT_FALSE(docx.WriteTextDocument(output / "report.docx_RAW.doc", text));
  }
  EXPECT_TRUE(word.Calls().empty());
  EXPECT_TRUE(word.AnyWindowOpen());
  EXPECT_TRUE(platform::ListFolder(output.Path()).empty());
}

}  // namespace
}  // namespace wexolt
