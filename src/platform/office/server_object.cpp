/*
 * Holds the shared behaviour of the server's objects. Invoke turns a nullopt from a subclass's
 * Answer into a member-not-found error. DocumentPart refuses work on a closed document, and
 * ReadFileIn prepares a file read before running it inside a limited office call.
 */
#include "platform/office/server_object.h"

#include <cstdint>
#include <utility>

#include "platform/file.h"
#include "platform/office/office_error.h"
#include "platform/office/office_file_names.h"

namespace wexolt::platform::office {

namespace {

constexpr std::int32_t kMemberNotFound = static_cast<std::int32_t>(0x80020003u);

}  // namespace

Variant OfficeObject::Invoke(DispId id, InvokeKind kind, ResultType /*result*/,
                             std::span<const Argument> arguments) {
  std::optional<Variant> answer = Answer(id, kind, arguments);
  if (!answer) {
    throw AutomationError(kMemberNotFound, "no such member");
  }
  return std::move(*answer);
}

const DocumentPointer& DocumentPart::Document() {
  if (document_->closed) Raise("the document is closed");
  return document_;
}

void DocumentPart::ReadFileIn(
    const std::string& path,
    const std::function<void(const OfficeConnection&, const ::rtl::OUString&, bool)>& work) {
  const DocumentPointer& document = Document();
  const OfficeReadName source(path, State().ScratchFolder());
  const ::rtl::OUString url = OfficeUrl(source.Path());
  // The size is added before Call, so the file's bytes already count toward this call's limit.
  document->inputBytes += FileSizeAt(path);
  document->ForgetReading();
  // The flag is read and cleared in one step, before the work runs.
  const bool onlyPictures = std::exchange(document->onlyPictures, false);
  State().Call([&](const OfficeConnection& office) { work(office, url, onlyPictures); },
               document->inputBytes);
}

}  // namespace wexolt::platform::office
