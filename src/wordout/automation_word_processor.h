#pragma once

#include <string_view>

#include "salvage/word_processor.h"

namespace wexolt {

// The word processor the engines ask for, reached as the automation server "Word.Application",
// its processes found by their main windows on the system desktop. Its saves live in
// save_through_word.cpp, its text documents in text_documents.cpp.
class AutomationWordProcessor final : public WordProcessor {
 public:
  bool SaveDocument(std::string_view openPath, std::string_view savePath, int* savedCount,
                    const SavedTextCheck& keepSaved) override;
  bool SavePackage(std::string_view openPath, std::string_view savePath,
                   bool* notStarted) override;
  bool WriteDocTextDocument(std::string_view outputName, std::string_view textPath,
                            std::string_view pictureFolder, int* savedCount) override;
  bool WritePackageTextDocument(std::string_view outputName, std::string_view textPath,
                                std::string_view pictureFolder) override;
  void EndProcesses() override;
};

// The program's word processor, which the per-file driver hands to the engines.
WordProcessor& SystemWordProcessor();

}  // namespace wexolt
