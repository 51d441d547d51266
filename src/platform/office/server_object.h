#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/automation/dispatch.h"
#include "platform/office/application_state.h"

namespace wexolt::platform::office {

// An object of the server: answers the members of its table and refuses every other call.
class OfficeObject : public Dispatch {
 public:
  explicit OfficeObject(StatePointer state) : state_(std::move(state)) {}

  Variant Invoke(DispId id, InvokeKind kind, ResultType result,
                 std::span<const Argument> arguments) override;

 protected:
  // The member's result, or nullopt when the object has no such member.
  virtual std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                        std::span<const Argument> arguments) = 0;

  ApplicationState& State() { return *state_; }
  const StatePointer& StateRef() const { return state_; }

 private:
  StatePointer state_;
};

// An object that belongs to one open document.
class DocumentPart : public OfficeObject {
 public:
  DocumentPart(StatePointer state, DocumentPointer document)
      : OfficeObject(std::move(state)), document_(std::move(document)) {}

 protected:
  // The document; raises once it is closed.
  const DocumentPointer& Document();

  // Runs the work that reads the file at path into the document. The work gets the URL the
  // office reads it by, and whether the document held nothing but pictures until now; it no
  // longer counts as such, as a work that fails half-way may leave a paragraph behind. The
  // file's bytes add to the document's time limit, and a position counted before is forgotten.
  void ReadFileIn(const std::string& path,
                  const std::function<void(const OfficeConnection& office,
                                           const ::rtl::OUString& url, bool onlyPictures)>& work);

 private:
  DocumentPointer document_;
};

}  // namespace wexolt::platform::office
