/*
 * Serves the word processor's application object from an office session, sharing one
 * ApplicationState among every object it hands out. Documents gives an object whose Add and Open
 * both go through Load: the office call runs inside State().Call with the file's size, and the
 * document is registered with the state only once that call succeeded. Selection works on the
 * state's active document, and Quit closes every document before running the caller's hook.
 */
#include "platform/office/office_objects.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/word_members.h"
#include "platform/file.h"
#include "platform/office/application_state.h"
#include "platform/office/call_arguments.h"
#include "platform/office/document_objects.h"
#include "platform/office/office_document.h"
#include "platform/office/office_error.h"
#include "platform/office/office_file_names.h"
#include "platform/office/office_filters.h"
#include "platform/office/selection_object.h"
#include "platform/office/server_object.h"

namespace wexolt::platform::office {

namespace {

using css::uno::UNO_QUERY;
using ::rtl::OUString;
using namespace word_members;

// The version the server reports: one that writes Open XML packages.
constexpr char kVersion[] = "16.0";

class DocumentsObject final : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;

 protected:
  // Members not handled here give nullopt.
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (documents::kAdd.Is(id, kind)) {
      // An empty URL asks for a new document, so no filter, no text check and no input bytes.
      return Load(OUString(), SafeLoadProperties(), false, 0);
    }
    if (documents::kOpen.Is(id, kind)) {
      const std::string path = TextArgument(arguments, documents::kOpenFileNamePosition);
      // Chosen before anything loads: a file whose first bytes are not recognised never reaches
      // the office.
      const OUString filter = ImportFilterFor(path);
      if (filter.isEmpty()) Raise("not a word-processor document");
      std::vector<css::beans::PropertyValue> properties = SafeLoadProperties();
      properties.push_back(Property("FilterName", css::uno::Any(filter)));
      if (FlagArgument(arguments, documents::kOpenAndRepairPosition)) {
        properties.push_back(Property("RepairPackage", css::uno::Any(true)));
      }
      // Must outlive the load: a scratch link or copy goes when this goes, which is only after
      // Load returns.
      const OfficeReadName source(path, State().ScratchFolder());
      return Load(OfficeUrl(source.Path()), properties, true, FileSizeAt(path));
    }
    return std::nullopt;
  }

 private:
  // A file that loads without any text counts as one the word processor could not open.
  // A new document (one that needs no text) is built by the calls that follow.
  Variant Load(const OUString& url, const std::vector<css::beans::PropertyValue>& properties,
               bool needsText, std::uint64_t inputBytes) {
    // Shared: the state's list and the returned document object both hold it.
    auto document = std::make_shared<DocumentState>();
    document->inputBytes = inputBytes;
    State().Call([&](const OfficeConnection& office) {
      document->component = LoadModel(office, url, properties);
      document->text.set(document->component, UNO_QUERY);
      // Closed before raising, so a rejected model does not stay open, and AddDocument below is
      // never reached.
      if (!document->text.is() || (needsText && IsEmptyBody(document->text->getText()))) {
        CloseDocument(*document);
        Raise("the word processor found no text in the file");
      }
      document->selection = document->text->getText()->createTextCursor();
      // Collapses the selection at the body's start, so text goes in there first.
      document->selection->gotoStart(false);
      // A new document starts in building mode, holding only pictures so far.
      if (!needsText) {
        document->StartBuilding();
        document->onlyPictures = true;
      }
    }, inputBytes);
    State().AddDocument(document);
    return Variant::Object(MakeDocumentObject(StateRef(), document));
  }
};

class ApplicationObject final : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> /*arguments*/) override {
    if (application::kDocuments.Is(id, kind)) {
      return Variant::Object(std::make_shared<DocumentsObject>(StateRef()));
    }
    if (application::kVisible.Is(id, kind)) {
      // Reading Visible answers with an empty value.
      return Variant();  // the office never shows a window
    }
    if (application::kVersion.Is(id, kind)) return Variant::Bstr(kVersion);
    if (application::kSelection.Is(id, kind)) {
      // Raises rather than hand out a selection with no document behind it.
      const DocumentPointer active = State().Active();
      if (!active) Raise("no document is open");
      return Variant::Object(MakeSelectionObject(StateRef(), active));
    }
    if (application::kQuit.Is(id, kind)) {
      Quit();
      return Variant();
    }
    return std::nullopt;
  }

 private:
  void Quit() {
    ApplicationState& state = State();
    // A second Quit does nothing, so onQuit runs at most once; the documents are closed before the
    // flag is set and the hook runs.
    if (state.quit) return;
    state.CloseAll();
    state.quit = true;
    if (state.onQuit) state.onQuit();
  }
};

}  // namespace

std::shared_ptr<Dispatch> MakeApplicationObject(std::shared_ptr<OfficeSession> session,
                                                std::function<void()> onQuit) {
  // Each call makes a fresh state, which every object made from this one shares through StateRef.
  auto state = std::make_shared<ApplicationState>();
  state->session = std::move(session);
  state->onQuit = std::move(onQuit);
  return std::make_shared<ApplicationObject>(std::move(state));
}

}  // namespace wexolt::platform::office
