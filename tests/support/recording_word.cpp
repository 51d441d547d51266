/*
 * A fake of the word processor's automation object model for tests. RecordingWord registers a
 * factory under the "Word.Application" ProgID; each start opens a fake main window on the system
 * desktop and hands out an application FakeObject. Every FakeObject checks each call against the
 * kMembers table for member, result type, argument count and argument types, and on a mismatch it
 * fails the test and raises. A valid call is logged and then carried out as the WordScript says.
 * All objects share one State, guarded by its mutex, holding the script, the call log, the start
 * count, weak references to the objects handed out and the windows opened.
 */
#include "support/recording_word.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>

#include "platform/automation/automation_registry.h"
#include "platform/automation/dispatch.h"

namespace wexolt::test_support {

using platform::Argument;
using platform::AutomationError;
using platform::DispId;
using platform::InvokeKind;
using platform::ResultType;
using platform::Variant;
using platform::VariantType;

namespace {

// The ProgID the fake registers under in the constructor and unregisters in the destructor.
constexpr std::string_view kProgId = "Word.Application";

enum class ObjectKind {
  kApplication, kDocuments, kDocument, kInlineShapes, kInlineShape, kSelection, kRange, kFont
};

// These names appear in the call log and in failure messages, for example "Document.SaveAs".
std::string_view KindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kApplication: return "Application";
    case ObjectKind::kDocuments: return "Documents";
    case ObjectKind::kDocument: return "Document";
    case ObjectKind::kInlineShapes: return "InlineShapes";
    case ObjectKind::kInlineShape: return "InlineShape";
    case ObjectKind::kSelection: return "Selection";
    case ObjectKind::kRange: return "Range";
    case ObjectKind::kFont: return "Font";
  }
  return "?";
}

// One member of the object model the program may call. Its parameters, in order: 'B' a text by
// value, 'b' a BOOL by value, 'l' a long by value, 'V' a VARIANT by reference.
struct Member {
  // Lookups match object, id and invoke kind together, so one dispid can serve different objects;
  // 1105 is Quit on the application and Close on a document.
  ObjectKind object;
  DispId id;
  InvokeKind kind;
  ResultType result;
  // One letter per expected argument, so the string's length is the argument count.
  std::string_view parameters;
  std::string_view name;
};

constexpr std::string_view kSixteenVariants = "VVVVVVVVVVVVVVVV";

// Any call whose object, dispid and invoke kind match no row here fails the test; Text, for
// example, is a put on a selection but a get on a range.
constexpr Member kMembers[] = {
    {ObjectKind::kApplication, 6, InvokeKind::kPropertyGet, ResultType::kDispatch, "", "Documents"},
    {ObjectKind::kApplication, 23, InvokeKind::kPropertyPut, ResultType::kNone, "b", "Visible"},
    {ObjectKind::kApplication, 24, InvokeKind::kPropertyGet, ResultType::kBstr, "", "Version"},
    {ObjectKind::kApplication, 1105, InvokeKind::kMethod, ResultType::kNone, "VVV", "Quit"},
    {ObjectKind::kApplication, 5, InvokeKind::kPropertyGet, ResultType::kDispatch, "", "Selection"},
    {ObjectKind::kDocuments, 14, InvokeKind::kMethod, ResultType::kDispatch, "VVVV", "Add"},
    {ObjectKind::kDocuments, 19, InvokeKind::kMethod, ResultType::kDispatch, kSixteenVariants, "Open"},
    {ObjectKind::kDocument, 68, InvokeKind::kPropertyGet, ResultType::kDispatch, "", "InlineShapes"},
    {ObjectKind::kDocument, 41, InvokeKind::kPropertyGet, ResultType::kDispatch, "", "Content"},
    {ObjectKind::kDocument, 2000, InvokeKind::kMethod, ResultType::kDispatch, "VV", "Range"},
    {ObjectKind::kDocument, 1105, InvokeKind::kMethod, ResultType::kNone, "VVV", "Close"},
    {ObjectKind::kDocument, 376, InvokeKind::kMethod, ResultType::kNone, kSixteenVariants, "SaveAs"},
    {ObjectKind::kInlineShapes, 100, InvokeKind::kMethod, ResultType::kDispatch, "BVVV", "AddPicture"},
    {ObjectKind::kSelection, 123, InvokeKind::kMethod, ResultType::kNone, "BVVVV", "InsertFile"},
    {ObjectKind::kSelection, 3, InvokeKind::kPropertyPut, ResultType::kNone, "l", "Start"},
    {ObjectKind::kSelection, 0, InvokeKind::kPropertyPut, ResultType::kNone, "B", "Text"},
    {ObjectKind::kSelection, 400, InvokeKind::kPropertyGet, ResultType::kDispatch, "", "Range"},
    {ObjectKind::kRange, 5, InvokeKind::kPropertyGet, ResultType::kDispatch, "", "Font"},
    {ObjectKind::kRange, 0, InvokeKind::kPropertyGet, ResultType::kBstr, "", "Text"},
    {ObjectKind::kRange, 4, InvokeKind::kPropertyGet, ResultType::kI4, "", "End"},
    {ObjectKind::kFont, 142, InvokeKind::kPropertyPut, ResultType::kNone, "B", "Name"},
};

// A linear search that returns null for an unlisted combination; a property get of dispid 0 on a
// selection finds nothing, because Selection.Text is listed only as a put.
const Member* FindMember(ObjectKind object, DispId id, InvokeKind kind) {
  for (const Member& member : kMembers) {
    if (member.object == object && member.id == id && member.kind == kind) {
      return &member;
    }
  }
  return nullptr;
}

// 'V' accepts only by-reference error, bool, 16-bit or 32-bit integer, or text values, so an empty
// variant by reference is refused; an unknown letter refuses every argument.
bool ParameterAccepts(char parameter, const Argument& argument) {
  const VariantType type = argument.value.Type();
  switch (parameter) {
    case 'B': return !argument.byReference && type == VariantType::kBstr;
    case 'b': return !argument.byReference && type == VariantType::kBool;
    case 'l': return !argument.byReference && type == VariantType::kI4;
    case 'V':
      return argument.byReference &&
             (type == VariantType::kError || type == VariantType::kBool ||
              type == VariantType::kI2 || type == VariantType::kI4 || type == VariantType::kBstr);
  }
  return false;
}

// Renders a value for the call log, so a 32-bit 5 becomes "I4:5" and a text becomes "BSTR:"
// followed by the text.
std::string DescribeValue(const Variant& value) {
  switch (value.Type()) {
    case VariantType::kEmpty: return "EMPTY";
    case VariantType::kError: return "ERROR:" + std::to_string(value.Integer());
    case VariantType::kBool: return "BOOL:" + std::to_string(value.Integer());
    case VariantType::kI2: return "I2:" + std::to_string(value.Integer());
    case VariantType::kI4: return "I4:" + std::to_string(value.Integer());
    case VariantType::kBstr: return "BSTR:" + value.Text();
    case VariantType::kDispatch: return "DISPATCH";
  }
  return "?";
}

// A failure reaches the caller as an AutomationError with kDispException and the given message.
[[noreturn]] void Raise(std::string_view what) {
  throw AutomationError(platform::kDispException, std::string(what));
}

}  // namespace

// Shared by the registry factory, every FakeObject and RecordingWord, so it lives on after
// RecordingWord for as long as any handed-out object holds it.
struct RecordingWord::State {
  // Mutable so that const accessors such as Script and Calls can lock it.
  mutable std::mutex mutex;
  WordScript script;
  std::vector<std::string> calls;
  int starts = 0;
  // Weak references do not keep objects alive; AllObjectsReleased checks that each one has
  // expired.
  std::vector<std::weak_ptr<platform::Dispatch>> handedOut;
  // Every main window opened, including stray ones; the destructor removes them all.
  std::vector<platform::WindowHandle> windows;

  void Log(std::string call) {
    const std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  // Returns a copy, so callers can read the script without holding the lock.
  WordScript Script() const {
    const std::lock_guard lock(mutex);
    return script;
  }
};

namespace {

using State = RecordingWord::State;

// Opens a main window for a new process of the word processor and logs its end.
platform::WindowHandle OpenMainWindow(const std::shared_ptr<State>& state) {
  // The process-end callback holds only a weak reference, so it logs nothing once the State is
  // gone.
  platform::ServerDesktop& desktop = platform::SystemDesktop();
  const std::weak_ptr<State> weak = state;
  const platform::ProcessId process = desktop.AddProcess({
      [weak](int /*exitCode*/) {
        if (const auto alive = weak.lock()) {
          alive->Log("Process ended");
        }
      },
      {},
  });
  // The window class "OpusApp" is the one AnyWindowOpen searches for.
  const platform::WindowHandle window = desktop.AddWindow(process, "OpusApp", "Document1 - Word");
  const std::lock_guard lock(state->mutex);
  state->windows.push_back(window);
  return window;
}

class FakeObject final : public platform::Dispatch,
                         public std::enable_shared_from_this<FakeObject> {
 public:
  // Only the application object gets a window; objects of an opened document carry its path.
  FakeObject(std::shared_ptr<State> state, ObjectKind kind,
             platform::WindowHandle window = platform::kNoWindow, std::string openedPath = {})
      : state_(std::move(state)),
        kind_(kind),
        window_(window),
        openedPath_(std::move(openedPath)) {}

  // Checks run in this order: known member, matching result type, argument count, then each
  // argument's type. The first check that fails adds a test failure and throws, so only valid
  // calls get logged and performed.
  Variant Invoke(DispId id, InvokeKind kind, ResultType result,
                 std::span<const Argument> arguments) override {
    const Member* member = FindMember(kind_, id, kind);
    if (member == nullptr) {
      ADD_FAILURE() << "call outside the object model: " << KindName(kind_) << " dispid " << id;
      Raise("unknown member");
    }
    if (member->result != result) {
      ADD_FAILURE() << KindName(kind_) << "." << member->name << " asked for the wrong result type";
      Raise("wrong result type");
    }
    if (arguments.size() != member->parameters.size()) {
      ADD_FAILURE() << KindName(kind_) << "." << member->name << " got " << arguments.size()
                    << " arguments, takes " << member->parameters.size();
      Raise("wrong argument count");
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (!ParameterAccepts(member->parameters[i], arguments[i])) {
        ADD_FAILURE() << KindName(kind_) << "." << member->name << " argument " << (i + 1)
                      << " has the wrong type or passing: " << DescribeValue(arguments[i].value);
        Raise("wrong argument");
      }
    }
    // The call is logged before Perform runs, so a call that the script makes raise still appears
    // in the log.
    state_->Log(DescribeCall(*member, arguments));
    return Perform(member->name, arguments);
  }

 private:
  // Property puts log as "Object.Member=value"; other calls list their non-omitted arguments by
  // 1-based position, as in "Documents.Open 1=BSTR:a.doc".
  std::string DescribeCall(const Member& member, std::span<const Argument> arguments) const {
    std::string call = std::string(KindName(kind_)) + "." + std::string(member.name);
    if (member.kind == InvokeKind::kPropertyPut) {
      return call + "=" + DescribeValue(arguments[0].value);
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (!arguments[i].value.IsOmitted()) {
        call.append(" ").append(std::to_string(i + 1)).append("=");
        call += DescribeValue(arguments[i].value);
      }
    }
    return call;
  }

  // An object of a document opened from a file knows that file's path; a range, the part of the
  // text it covers.
  Variant Give(ObjectKind kind, bool present, std::string openedPath = {}, std::size_t start = 0,
               std::size_t end = std::string::npos) {
    // A part the script marks as absent comes back as a null object rather than an error.
    if (!present) {
      return Variant::Object(nullptr);
    }
    auto object = std::make_shared<FakeObject>(state_, kind, platform::kNoWindow,
                                               std::move(openedPath));
    object->start_ = start;
    object->end_ = end;
    const std::lock_guard lock(state_->mutex);
    // Only a weak reference is kept, so the code under test decides when the object dies.
    state_->handedOut.push_back(object);
    return Variant::Object(std::move(object));
  }

  Variant Perform(std::string_view name, std::span<const Argument> arguments) {
    // Each call works from a copy of the script taken under the lock.
    const WordScript script = state_->Script();
    if (name == "Documents") return Give(ObjectKind::kDocuments, script.hasDocuments);
    if (name == "Selection") return Give(ObjectKind::kSelection, script.hasSelection);
    if (name == "Version") {
      if (script.versionRaises) Raise("version unreadable");
      return Variant::Bstr(script.version);
    }
    if (name == "Quit") {
      if (script.quitRaises) Raise("quit refused");
      // Quitting removes this application's main window from the desktop.
      platform::SystemDesktop().RemoveWindow(window_);
      return {};
    }
    if (name == "Add") return Give(ObjectKind::kDocument, script.addGivesDocument);
    if (name == "Open") {
      using Outcome = WordScript::OpenOutcome;
      // The tenth argument counts as set whenever it is a bool, whatever its value;
      // kRaisesWithFormatTrue raises only in that case.
      const bool formatTrue = arguments[9].value.Type() == VariantType::kBool;
      if (script.open == Outcome::kRaises ||
          (script.open == Outcome::kRaisesWithFormatTrue && formatTrue) ||
          (script.opens && !script.opens(arguments[0].value.Text()))) {
        Raise("cannot open the file");
      }
      // kNoDocument returns a null document without raising; a returned document keeps the path,
      // which later selects its text through documentText.
      return Give(ObjectKind::kDocument, script.open != Outcome::kNoDocument,
                  arguments[0].value.Text());
    }
    if (name == "InlineShapes") return Give(ObjectKind::kInlineShapes, script.hasInlineShapes);
    if (name == "Close") {
      if (script.closeRaises) Raise("close refused");
      return {};
    }
    if (name == "SaveAs") {
      if (script.saveRaises) Raise("save refused");
      // Writes savedBytes to the path in the first argument, replacing any existing file; a failed
      // open or write raises.
      std::ofstream out(arguments[0].value.Text(), std::ios::binary | std::ios::trunc);
      out << script.savedBytes;
      if (!out) Raise("cannot write the file");
      return {};
    }
    if (name == "AddPicture") {
      // A picture whose path is in refusedPictures raises; any other picture gets a new inline
      // shape.
      if (script.refusedPictures.count(arguments[0].value.Text()) != 0) Raise("picture refused");
      return Give(ObjectKind::kInlineShape, true);
    }
    if (name == "InsertFile") {
      if (script.insertFileRaises) Raise("file refused");
      return {};
    }
    if (name == "Start") {
      if (script.setStartRaises) Raise("start refused");
      return {};
    }
    if (name == "Content") {
      if (script.contentRaises) Raise("content unreadable");
      // Content covers the whole text, because the default start is 0 and the default end is npos.
      return Give(ObjectKind::kRange, true, openedPath_);
    }
    if (name == "Range" && kind_ == ObjectKind::kDocument) {
      if (script.contentRaises) Raise("content unreadable");
      // Positions count the bytes of the text, so that a range may end within a character.
      const std::size_t length = DocumentText(script).size();
      // An I4 position is clamped to 0..length, and any other value, an omitted one for instance,
      // takes the default. With length 10, Range(-3, 50) gives 0..10, and Range(7, 2) gives 7..7
      // because end is raised to start.
      const auto position = [&](const Argument& argument, std::size_t omitted) {
        return argument.value.Type() == VariantType::kI4
                   ? std::min<std::size_t>(static_cast<std::size_t>(
                                               std::max<std::int32_t>(argument.value.Integer(), 0)),
                                           length)
                   : omitted;
      };
      const std::size_t start = position(arguments[0], 0);
      const std::size_t end = std::max(position(arguments[1], length), start);
      return Give(ObjectKind::kRange, true, openedPath_, start, end);
    }
    if (name == "Text" && kind_ == ObjectKind::kRange) {
      const std::string text = DocumentText(script);
      // substr caps the count, so an end of npos takes the rest of the text and a start at or past
      // the end gives empty text; with "hello", start 1 and end 3 give "el".
      return Variant::Bstr(start_ < text.size() ? text.substr(start_, end_ - start_) : "");
    }
    if (name == "End") return Variant::I4(static_cast<std::int32_t>(end_));
    // Only Selection.Text, a put, reaches this point, since the range's Text get was handled
    // above.
    if (name == "Text") {
      if (script.setTextRaises) Raise("text refused");
      return {};
    }
    // This is Selection.Range; the document's Range was handled above.
    if (name == "Range") return Give(ObjectKind::kRange, script.hasRange);
    if (name == "Font") return Give(ObjectKind::kFont, script.hasFont);
    // Members without behaviour return an empty variant.
    return {};  // Visible, Name
  }

  // Without a documentText callback, every document's text is empty.
  std::string DocumentText(const WordScript& script) const {
    return script.documentText ? script.documentText(openedPath_) : "";
  }

  std::shared_ptr<State> state_;
  ObjectKind kind_;
  // kNoWindow for every object except the application.
  platform::WindowHandle window_;
  std::string openedPath_;
  // The part of the document's text a range covers.
  std::size_t start_ = 0;
  // npos means the range runs to the end of the text.
  std::size_t end_ = std::string::npos;
};

}  // namespace

// The factory holds only a weak reference, so it returns null once RecordingWord is gone or when
// script.starts tests false; each successful start is counted, opens a main window and records the
// application object.
RecordingWord::RecordingWord(WordScript script) : state_(std::make_shared<State>()) {
  state_->script = std::move(script);
  const std::weak_ptr<State> weak = state_;
  platform::SystemAutomationRegistry().Register(
      std::string(kProgId), [weak]() -> std::shared_ptr<platform::Dispatch> {
        const auto state = weak.lock();
        if (!state || !state->Script().starts) {
          return nullptr;
        }
        {
          // The lock is released before OpenMainWindow, which takes the same mutex; std::mutex
          // cannot be locked twice by one thread.
          const std::lock_guard lock(state->mutex);
          ++state->starts;
        }
        auto application =
            std::make_shared<FakeObject>(state, ObjectKind::kApplication, OpenMainWindow(state));
        const std::lock_guard lock(state->mutex);
        state->handedOut.push_back(application);
        return application;
      });
}

// Unregisters first so no new instance can start, then removes every window opened; objects still
// held elsewhere keep State alive.
RecordingWord::~RecordingWord() {
  platform::SystemAutomationRegistry().Unregister(kProgId);
  for (const platform::WindowHandle window : state_->windows) {
    platform::SystemDesktop().RemoveWindow(window);
  }
}

// Returned without the lock, so change it only while no call is running on another thread.
WordScript& RecordingWord::Script() { return state_->script; }

std::vector<std::string> RecordingWord::Calls() const {
  const std::lock_guard lock(state_->mutex);
  return state_->calls;
}

void RecordingWord::ClearCalls() {
  const std::lock_guard lock(state_->mutex);
  state_->calls.clear();
}

int RecordingWord::Starts() const {
  const std::lock_guard lock(state_->mutex);
  return state_->starts;
}

// True when every object handed out, the application included, has been destroyed.
bool RecordingWord::AllObjectsReleased() const {
  const std::lock_guard lock(state_->mutex);
  for (const auto& object : state_->handedOut) {
    if (!object.expired()) {
      return false;
    }
  }
  return true;
}

// Opens a main window and a process with no application object behind them, so Starts does not
// change.
void RecordingWord::StartStrayInstance() { OpenMainWindow(state_); }

// Looks for any top-level "OpusApp" window on the system desktop, not only the ones this fake
// opened.
bool RecordingWord::AnyWindowOpen() const {
  return platform::SystemDesktop().FindTopLevelWindow("OpusApp", {}) != platform::kNoWindow;
}

}  // namespace wexolt::test_support
