#include "wordout/text_documents.h"

#include <optional>
#include <vector>

#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "salvage/doc/folder_utils.h"
#include "wordout/automation_word_processor.h"
#include "wordout/saved_package.h"
#include "wordout/terminate_word.h"
#include "wordout/word_calls.h"

namespace wexolt {

namespace {

constexpr std::string_view kTextFontName = "Times New Roman";
constexpr char kFallbackExtension[] = ".txt";
// Appended to a document that the word processor saved as a zip package.
constexpr char kPackageSuffix[] = "x";

// The text file beside the document that could not be made; a file already there is kept.
void CopyTextAsFallback(std::string_view outputName, std::string_view textPath) {
  platform::CopyFile(textPath, std::string(outputName) + kFallbackExtension, true);
}

std::vector<std::string> ListPictures(const std::string& folder) {
  std::vector<std::string> pictures;
  ListFolderFiles(folder, &pictures);
  return pictures;
}

// Offers every plain file of the folder to the document as a picture, in name order. With
// skipRefused, a picture the word processor refuses is left out and the next one follows;
// otherwise the refusal raises.
void AddPictures(CWordDocument& document, const std::string& folder, bool skipRefused) {
  CWordInlineShapes shapes = document.GetInlineShapes();
  if (!shapes.HasObject()) {
    return;
  }
  for (const std::string& picture : ListPictures(folder)) {
    if (!skipRefused) {
      shapes.AddPicture(picture, OmittedArguments<3>());
      continue;
    }
    try {
      shapes.AddPicture(picture, OmittedArguments<3>());
    } catch (...) {
    }
  }
}

// Gives the text from the document's start the fixed font. A text without it is still worth
// saving, so every failure here is passed over.
void SetTextFont(CWordSelection& selection) {
  try {
    selection.SetStart(1);
    CWordRange range = selection.GetRange();
    if (!range.HasObject()) {
      return;
    }
    CWordFont font = range.GetFont();
    if (font.HasObject()) {
      font.SetName(kTextFontName);
    }
  } catch (...) {
  }
}

}  // namespace

std::string ReadTextFileHead(std::string_view path) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kReadWrite)) {
    return {};
  }
  std::vector<char> head(kTextHeadLimit);
  const std::size_t count = file.Read(head.data(), head.size());
  const bool moreFollows = file.Length() > count;
  file.Close();
  const std::string_view bytes(head.data(), count);
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) {
    return platform::RepairUtf8(bytes.substr(0, zero), false);
  }
  return platform::RepairUtf8(bytes, moreFollows);
}

bool AutomationWordProcessor::WritePackageTextDocument(std::string_view outputName,
                                                       std::string_view textPath,
                                                       std::string_view pictureFolder) {
  try {
    {
      CWordApplication word;
      if (!word.CreateDispatch(kWordProgId)) {
        CopyTextAsFallback(outputName, textPath);
        return false;
      }
      CWordDocuments documents = word.GetDocuments();
      if (documents.HasObject()) {
        CWordDocument document = documents.Add(OmittedArguments<4>());
        if (document.HasObject()) {
          AddPictures(document, std::string(pictureFolder), true);
        }
        CWordSelection selection = word.GetSelection();
        if (selection.HasObject()) {
          selection.InsertFile(textPath, OmittedArguments<4>());
          SetTextFont(selection);
        }
        if (document.HasObject()) {
          SaveAndClose(document, outputName);
        }
      }
      documents.ReleaseDispatch();
      QuitWord(word);
    }
    TerminateWord();

    const std::optional<bool> isPackage = BeginsAsZipPackage(outputName);
    if (!isPackage) {
      return false;
    }
    // A zip package under a binary document's name takes the package's "x".
    const std::string packageName = std::string(outputName) + kPackageSuffix;
    if (*isPackage && !platform::RenameWithoutReplacing(outputName, packageName)) {
      CopyTextAsFallback(outputName, textPath);
    }
    return true;
  } catch (...) {
    CopyTextAsFallback(outputName, textPath);
    return true;
  }
}

bool AutomationWordProcessor::WriteDocTextDocument(std::string_view outputName,
                                                   std::string_view textPath,
                                                   std::string_view pictureFolder,
                                                   int* savedCount) {
  try {
    CWordApplication word;
    if (!word.CreateDispatch(kWordProgId)) {
      CopyTextAsFallback(outputName, textPath);
      return false;
    }
    {
      CWordDocuments documents = word.GetDocuments();
      CWordDocument document;
      if (documents.HasObject()) {
        document = documents.Add(OmittedArguments<4>());
      }
      if (document.HasObject()) {
        AddPictures(document, std::string(pictureFolder), false);
        CWordSelection selection = word.GetSelection();
        if (selection.HasObject()) {
          try {
            selection.InsertFile(textPath, OmittedArguments<4>());
          } catch (...) {
            selection.SetText(ReadTextFileHead(textPath));
          }
          SetTextFont(selection);
        }
        SaveAndClose(document, outputName);
        ++*savedCount;
      }
    }
    QuitWord(word);
    return true;
  } catch (...) {
    CopyTextAsFallback(outputName, textPath);
    return true;
  }
}

}  // namespace wexolt
