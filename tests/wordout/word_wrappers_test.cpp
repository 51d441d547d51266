/*
 * Tests the typed wrappers over the Word object model against a recording fake server. A fixture
 * creates the application wrapper before each test and releases it afterwards. The tests check
 * four things: the server's call log, with each call's identifier and arguments; a no-op path for
 * wrappers that hold no object; a raised platform::AutomationError when a call fails; and that
 * every server object is released once the wrappers go.
 */
#include "wordout/word_wrappers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/automation_registry.h"
#include "support/recording_word.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using platform::Variant;
using platform::word_members::document::kCloseSaveChangesPosition;
using platform::word_members::document::kSaveAsFileNamePosition;
using platform::word_members::documents::kOpenAndRepairPosition;
using platform::word_members::documents::kOpenFileNamePosition;
using platform::word_members::documents::kOpenFormatPosition;
using test_support::RecordingWord;
using Calls = std::vector<std::string>;

class WordWrappers : public testing::Test {
 protected:
  void SetUp() override {
    platform::InitializeAutomationForThread();
    ASSERT_TRUE(word.CreateDispatch(kWordProgId));
  }
  void TearDown() override { word.ReleaseDispatch(); }

  // Members are built in declaration order, so the server exists before SetUp creates the dispatch
  // and outlives the application wrapper.
  RecordingWord server;
  CWordApplication word;
};

// Every call of the object model, made through the wrappers, reaches the server with the
// identifier, kind, types and positions the server checks; the log shows the values.
TEST_F(WordWrappers, ReachTheServerWithTheirIdentifiersKindsAndArguments) {
  // SaveAs writes a real file in this folder, whose bytes are compared at the end.
  test_support::ScratchFolder folder;
  const std::string saved = folder / "saved.doc";

  word.SetVisible(false);
  EXPECT_EQ(word.GetVersion(), "16.0");
  CWordDocuments documents = word.GetDocuments();
  ASSERT_TRUE(documents.HasObject());

  // Every one of the 16 slots starts omitted and only the set positions appear in the log. For
  // example, this call logs 1, 10 and 13, and Variant::Bool(true) shows as -1, the automation true
  // value.
  VariantArguments<16> open = OmittedArguments<16>();
  SetArgument(open, kOpenFileNamePosition, Variant::Bstr("/in/a.doc"));
  SetArgument(open, kOpenFormatPosition, Variant::I4(3));
  SetArgument(open, kOpenAndRepairPosition, Variant::Bool(true));
  CWordDocument opened = documents.Open(open);
  ASSERT_TRUE(opened.HasObject());

  VariantArguments<16> saveAs = OmittedArguments<16>();
  SetArgument(saveAs, kSaveAsFileNamePosition, Variant::Bstr(saved));
  opened.SaveAs(saveAs);
  VariantArguments<3> close = OmittedArguments<3>();
  SetArgument(close, kCloseSaveChangesPosition, Variant::I2(0));
  opened.Close(close);

  // With every argument omitted, the log shows the bare member name.
  CWordDocument added = documents.Add(OmittedArguments<4>());
  CWordInlineShapes shapes = added.GetInlineShapes();
  shapes.AddPicture("/pictures/Image1.png", OmittedArguments<3>());
  CWordSelection selection = word.GetSelection();
  selection.InsertFile("/text.txt", OmittedArguments<4>());
  selection.SetStart(1);
  selection.SetText("salvaged");
  CWordRange range = selection.GetRange();
  CWordFont font = range.GetFont();
  font.SetName("Times New Roman");
  word.Quit(OmittedArguments<3>());

  // Property reads log just the name and property writes log "=" and the value, in the order the
  // calls were made.
  EXPECT_EQ(server.Calls(),
            (Calls{"Application.Visible=BOOL:0",
                   "Application.Version",
                   "Application.Documents",
                   "Documents.Open 1=BSTR:/in/a.doc 10=I4:3 13=BOOL:-1",
                   "Document.SaveAs 1=BSTR:" + saved,
                   "Document.Close 1=I2:0",
                   "Documents.Add",
                   "Document.InlineShapes",
                   "InlineShapes.AddPicture 1=BSTR:/pictures/Image1.png",
                   "Application.Selection",
                   "Selection.InsertFile 1=BSTR:/text.txt",
                   "Selection.Start=I4:1",
                   "Selection.Text=BSTR:salvaged",
                   "Selection.Range",
                   "Range.Font",
                   "Font.Name=BSTR:Times New Roman",
                   "Application.Quit"}));
  // Equal bytes show that the path given to SaveAs reached the server intact.
  EXPECT_EQ(test_support::ReadFileBytes(saved), server.Script().savedBytes);
}

// With no documents object from the server, each wrapper below is empty. Their calls must neither
// throw nor reach the server, and they return empty wrappers or an empty version string.
TEST_F(WordWrappers, EmptyWrappersDoNothingAndRaiseNothing) {
  server.Script().hasDocuments = false;
  CWordDocuments documents = word.GetDocuments();
  EXPECT_FALSE(documents.HasObject());
  EXPECT_NO_THROW({
    CWordDocument document = documents.Open(OmittedArguments<16>());
    EXPECT_FALSE(document.HasObject());
    document.SaveAs(OmittedArguments<16>());
    document.Close(OmittedArguments<3>());
    EXPECT_FALSE(document.GetInlineShapes().HasObject());
    CWordSelection selection;
    selection.SetText("x");
    EXPECT_FALSE(selection.GetRange().GetFont().HasObject());
    EXPECT_EQ(CWordApplication().GetVersion(), "");
  });
  // Only the one read that yielded nothing reaches the server.
  EXPECT_EQ(server.Calls(), Calls{"Application.Documents"});
}

// Unlike the presence queries, the wrappers pass failures on as exceptions, including a raising
// quit.
TEST_F(WordWrappers, AFailingCallRaisesTheAutomationError) {
  server.Script().open = test_support::WordScript::OpenOutcome::kRaises;
  CWordDocuments documents = word.GetDocuments();
  EXPECT_THROW(documents.Open(OmittedArguments<16>()), platform::AutomationError);
  server.Script().quitRaises = true;
  EXPECT_THROW(word.Quit(OmittedArguments<3>()), platform::AutomationError);
}

TEST_F(WordWrappers, ReleasingTheWrappersLetsEveryObjectGo) {
  {
    CWordDocuments documents = word.GetDocuments();
    CWordDocument document = documents.Add(OmittedArguments<4>());
    // The wrappers in this scope still hold their objects.
    EXPECT_FALSE(server.AllObjectsReleased());
  }
  // The scope has already released the documents and document, so only the application remains to
  // be let go.
  word.ReleaseDispatch();
  EXPECT_TRUE(server.AllObjectsReleased());
}

}  // namespace
}  // namespace wexolt
