#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

namespace wexolt::test_support {

// What the scripted word processor does. Every field can be changed between calls.
struct WordScript {
  enum class OpenOutcome {
    kOpens,                 // a document comes back
    kRaises,                // every open raises
    kRaisesWithFormatTrue,  // raises when the open format is given as true, opens otherwise
    kNoDocument,            // nothing raises, but no document comes back
  };

  bool starts = true;  // false: the server cannot be started
  std::string version = "16.0";
  bool versionRaises = false;
  bool hasDocuments = true;  // false: the application gives no document collection
  OpenOutcome open = OpenOutcome::kOpens;
  // When set, a file it turns down cannot be opened (every open of it raises), whatever `open`
  // says; it sees each path as the open is asked for, so a test can also look at the file then.
  std::function<bool(const std::string& path)> opens;
  bool addGivesDocument = true;
  bool hasInlineShapes = true;
  bool hasSelection = true;
  bool hasRange = true;
  bool hasFont = true;
  std::set<std::string> refusedPictures;  // AddPicture raises for these paths
  bool insertFileRaises = false;
  bool setTextRaises = false;
  bool setStartRaises = false;
  bool saveRaises = false;
  bool closeRaises = false;
  bool quitRaises = false;
  // What SaveAs leaves at the path it is given.
  std::string savedBytes = "document saved by the recording server";
  // The text of a document opened from the path, as its content and its ranges give it; none
  // when unset.
  std::function<std::string(const std::string& openedPath)> documentText;
  bool contentRaises = false;  // Document.Content and Document.Range raise
};

// A word processor for tests, registered as the automation server of "Word.Application" for as
// long as it lives. It checks every call against the object model the program may use (dispatch
// id, kind, result type, argument count, types and passing), fails the test on any other call,
// and logs the accepted ones in order, with the arguments that carry a value:
//   "Application.Documents", "Application.Visible=BOOL:0", "Application.Version",
//   "Application.Quit", "Application.Selection", "Documents.Add",
//   "Documents.Open 1=BSTR:<path> 10=BOOL:-1 13=BOOL:-1 15=BOOL:-1", "Document.InlineShapes",
//   "Document.Content", "Document.Range 1=I4:<start> 2=I4:<end>", "Range.Text", "Range.End",
//   "Document.SaveAs 1=BSTR:<path>", "Document.Close 1=I2:0",
//   "InlineShapes.AddPicture 1=BSTR:<path>", "Selection.InsertFile 1=BSTR:<path>", "Selection.Start=I4:1", "Selection.Text=BSTR:<text>",
//   "Selection.Range", "Range.Font", "Font.Name=BSTR:<name>".
// Each started instance shows a main window on the system desktop until it quits; when the
// program ends its process, "Process ended" is logged and the window goes.
class RecordingWord {
 public:
  explicit RecordingWord(WordScript script = {});
  ~RecordingWord();
  RecordingWord(const RecordingWord&) = delete;
  RecordingWord& operator=(const RecordingWord&) = delete;

  WordScript& Script();
  std::vector<std::string> Calls() const;
  void ClearCalls();
  // How many instances were started.
  int Starts() const;
  // Whether every object handed to the program has been released.
  bool AllObjectsReleased() const;
  // Opens a main window of a word-processor process that the program did not start, as one that a
  // user left open; its end is logged like any other.
  void StartStrayInstance();
  // Whether a main window of the word processor is on the desktop.
  bool AnyWindowOpen() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace wexolt::test_support
