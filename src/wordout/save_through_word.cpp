// The saves through the word processor: a binary document or a package opened with the repair
// option and saved under the name the engine gives.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "wordout/automation_word_processor.h"
#include "wordout/document_text_windows.h"
#include "wordout/saved_package.h"
#include "wordout/terminate_word.h"
#include "wordout/word_calls.h"
#include "wordout/word_presence.h"

namespace wexolt {

using platform::Variant;
using platform::word_members::documents::kOpenFormatPosition;

namespace {

// The open format of the retry, when the word processor refuses a format given as true.
constexpr std::int32_t kRetryOpenFormat = 3;

// An older word processor may have saved the package in a format of its own under the package's
// name. Only a zip package is kept; anything else goes, so that the next package gets its turn.
bool KeepPackageSavedByOldWord(std::string_view savePath) {
  const std::optional<bool> isPackage = BeginsAsZipPackage(savePath);
  if (!isPackage) {
    return false;
  }
  if (!*isPackage) {
    platform::RemoveFile(savePath);
  }
  return *isPackage;
}

// Whether the check keeps the saved document, judged by the text the word processor has of it. A
// text that cannot be read cannot show that the document holds the input's content.
bool PassesSavedTextCheck(CWordDocument& document,
                          const WordProcessor::SavedTextCheck& keepSaved) {
  DocumentTextWindows windows(document);
  try {
    return keepSaved([&](std::string* piece) { return windows.Next(piece); });
  } catch (...) {
    return false;
  }
}

}  // namespace

bool AutomationWordProcessor::SavePackage(std::string_view openPath, std::string_view savePath,
                                          bool* notStarted) {
  TerminateWord();
  *notStarted = false;
  try {
    CWordApplication word;
    if (!word.CreateDispatch(kWordProgId)) {
      *notStarted = true;
      return false;
    }
    CWordDocuments documents = word.GetDocuments();
    if (documents.HasObject()) {
      CWordDocument document = documents.Open(OpenAndRepairArguments(openPath));
      if (document.HasObject()) {
        SaveAndClose(document, savePath);
        document.ReleaseDispatch();
      }
    }
    documents.ReleaseDispatch();
    QuitWord(word);
    if (!IsOldWord()) {
      return true;
    }
    TerminateWord();
    return KeepPackageSavedByOldWord(savePath);
  } catch (...) {
    return false;
  }
}

bool AutomationWordProcessor::SaveDocument(std::string_view openPath, std::string_view savePath,
                                           int* savedCount, const SavedTextCheck& keepSaved) {
  TerminateWord();
  try {
    CWordApplication word;
    if (!word.CreateDispatch(kWordProgId)) {
      return false;
    }
    word.SetVisible(false);
    CWordDocuments documents = word.GetDocuments();
    bool kept = true;
    if (documents.HasObject()) {
      VariantArguments<16> openArguments = OpenAndRepairArguments(openPath);
      SetArgument(openArguments, kOpenFormatPosition, Variant::Bool(true));
      CWordDocument document;
      try {
        document = documents.Open(openArguments);
      } catch (...) {
        SetArgument(openArguments, kOpenFormatPosition, Variant::I4(kRetryOpenFormat));
        document = documents.Open(openArguments);
      }
      if (document.HasObject()) {
        SaveDocumentAs(document, savePath);
        kept = !keepSaved || PassesSavedTextCheck(document, keepSaved);
        // Gone before anything else can raise: a document turned down is never left behind.
        if (!kept) {
          platform::RemoveFile(savePath);
        }
        CloseWithoutSaving(document);
        document.ReleaseDispatch();
        if (kept) {
          ++*savedCount;
        }
      }
      documents.ReleaseDispatch();
    }
    QuitWord(word);
    return kept;
  } catch (...) {
    return false;
  }
}

}  // namespace wexolt
