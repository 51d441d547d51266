#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace wexolt {

// What the salvage engines ask of the word processor: to open a damaged or rebuilt file with its
// repair option and save what it made of it, to write a document of salvaged text and pictures,
// and to end its processes. The word-processor layer implements it and the per-file driver hands
// it to the engines; the engines see nothing of how the word processor is reached.
class WordProcessor {
 public:
  // Hands out a text piece by piece: the next piece in *piece, or false once the text has
  // ended. A piece that cannot be read raises.
  using TextPieces = std::function<bool(std::string* piece)>;
  // Judges the text the word processor reads from a document it has just saved, reading as many
  // of its pieces as it needs: false when the document is not to be kept.
  using SavedTextCheck = std::function<bool(const TextPieces& nextPiece)>;

  WordProcessor() = default;
  virtual ~WordProcessor() = default;
  WordProcessor(const WordProcessor&) = delete;
  WordProcessor& operator=(const WordProcessor&) = delete;

  // Ends every running word processor, then has one open a binary document with the repair
  // option (its format given as true, and as 3 when that open is refused) and save it under
  // savePath; *savedCount counts up when a document was saved. When keepSaved is given, the
  // saved document's text goes to it, in pieces, before the document is closed, and a document
  // it turns down, or whose text cannot be read, is deleted and counts as a failed save. False
  // when no word processor could be started, a call raised or the saved document was turned
  // down; nothing to save is not a failure.
  virtual bool SaveDocument(std::string_view openPath, std::string_view savePath,
                            int* savedCount, const SavedTextCheck& keepSaved) = 0;

  // Ends every running word processor, then has one open a package with the repair option and
  // save it under savePath. *notStarted tells whether none could be started. An older word
  // processor may save a format of its own: only a zip package is kept then, and true means
  // that one was.
  virtual bool SavePackage(std::string_view openPath, std::string_view savePath,
                           bool* notStarted) = 0;

  // The binary engine's text document: the pictures of pictureFolder (a refused one fails the
  // document) and the text of textPath, or the head of the text when the word processor cannot
  // insert the file, saved under outputName; *savedCount counts up when it was saved. Where no
  // document can be made the text is copied beside it with ".txt" added. False only when no word
  // processor could be started.
  virtual bool WriteDocTextDocument(std::string_view outputName, std::string_view textPath,
                                    std::string_view pictureFolder, int* savedCount) = 0;

  // The package engine's text document: the pictures of pictureFolder (a refused one is left
  // out) and the text of textPath, saved under outputName, or under outputName with "x" added
  // when the word processor saved a zip package. Where no document can be made the text is
  // copied beside it with ".txt" added. False when no word processor could be started or the
  // saved file cannot be read.
  virtual bool WritePackageTextDocument(std::string_view outputName, std::string_view textPath,
                                        std::string_view pictureFolder) = 0;

  // Ends every process of the word processor.
  virtual void EndProcesses() = 0;
};

// A word processor that is not there: none can be started, nothing is saved or written and there
// is no process to end. An engine made without a word processor has this one.
WordProcessor& AbsentWordProcessor();

}  // namespace wexolt
