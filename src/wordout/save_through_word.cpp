#include "wordout/save_through_word.h"

#include <cstdint>
#include <optional>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/docx/docx_repair.h"
#include "wordout/saved_package.h"
#include "wordout/terminate_word.h"
#include "wordout/word_calls.h"
#include "wordout/word_presence.h"

namespace wexolt {

using platform::Variant;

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

}  // namespace

bool IsOutputPathTooLong(std::string_view path) {
  return platform::CountCharacters(path) > kMaxOutputPathCharacters ||
         platform::GetFileNameFromPath(path).size() > kMaxFileNameBytes;
}

std::string MakeRepairedDocName(std::string_view outputFolder, std::string_view sourcePath,
                                int savedCount) {
  std::string name = std::string(outputFolder) + platform::GetFileNameFromPath(sourcePath);
  if (IsOutputPathTooLong(name) || savedCount != 0) {
    name = std::string(outputFolder) + "RepFile" + std::to_string(savedCount) + ".doc";
  }
  return name;
}

bool CDocxRepair::SaveThroughWord(std::string_view openPath, std::string_view savePath) {
  TerminateWord();
  wordNotStarted = false;
  try {
    CWordApplication word;
    if (!word.CreateDispatch(kWordProgId)) {
      wordNotStarted = true;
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

bool CDocRepair::SaveDocThroughWord(std::string_view docPath) {
  TerminateWord();
  try {
    CWordApplication word;
    if (!word.CreateDispatch(kWordProgId)) {
      return false;
    }
    word.SetVisible(false);
    CWordDocuments documents = word.GetDocuments();
    if (documents.HasObject()) {
      VariantArguments<16> openArguments = OpenAndRepairArguments(docPath);
      SetArgument(openArguments, kOpenFormatPosition, Variant::Bool(true));
      CWordDocument document;
      try {
        document = documents.Open(openArguments);
      } catch (...) {
        SetArgument(openArguments, kOpenFormatPosition, Variant::I4(kRetryOpenFormat));
        document = documents.Open(openArguments);
      }
      if (document.HasObject()) {
        SaveAndClose(document, MakeRepairedDocName(outputFolder, sourcePath, savedCount));
        document.ReleaseDispatch();
        ++savedCount;
      }
      documents.ReleaseDispatch();
    }
    QuitWord(word);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace wexolt
