/*
 * Reads a compound file with a separate Python tool, so its results can be compared with those of
 * the project's own reader. ReadWithIndependentReader makes a scratch folder, runs ole_dump.py
 * with the file and an output folder, and keeps the tool's error output as diagnostics. It then
 * parses the printed listing: the root class id first, then one line per stream giving its path,
 * its size and the file holding its bytes. Only a zero exit status and a readable listing set
 * opened; in every other case streams is left empty.
 */
#include "support/independent_ole_reader.h"

#include <sys/stat.h>

#include <string>

#include "support/python_tool.h"
#include "support/scratch_folder.h"

namespace wexolt::test_support {

namespace {

// Reads the listing: the class id line, then "path TAB size TAB file" per stream. False when a
// line does not have that form.
bool ParseListing(const std::string& listing, const std::string& outFolder,
                  IndependentReading* reading) {
  std::size_t lineStart = 0;
  bool first = true;
  while (lineStart < listing.size()) {
    std::size_t lineEnd = listing.find('\n', lineStart);
    // A last line without a newline makes the whole listing unreadable.
    if (lineEnd == std::string::npos) {
      return false;
    }
    const std::string line = listing.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (first) {
      reading->rootClsid = line;
      first = false;
      continue;
    }
    // Fields are split from the right, so the path may contain tabs while the size and file name
    // may not.
    const std::size_t fileTab = line.rfind('\t');
    // A tab at position 0 leaves no room for a second tab before it, and this guard also keeps
    // fileTab - 1 from wrapping.
    const std::size_t sizeTab = fileTab == std::string::npos || fileTab == 0
                                    ? std::string::npos
                                    : line.rfind('\t', fileTab - 1);
    if (sizeTab == std::string::npos) {
      return false;
    }
    const std::string sizeText = line.substr(sizeTab + 1, fileTab - sizeTab - 1);
    const std::string fileName = line.substr(fileTab + 1);
    // The size must be decimal digits only, and the file name must have no slash, so it names an
    // entry directly inside outFolder.
    if (sizeText.empty() || sizeText.find_first_not_of("0123456789") != std::string::npos ||
        fileName.empty() || fileName.find('/') != std::string::npos) {
      return false;
    }
    IndependentStream& stream = reading->streams.emplace_back();
    stream.path = line.substr(0, sizeTab);
    stream.size = std::stoull(sizeText);
    stream.bytes = ReadFileBytes(outFolder + "/" + fileName);
  }
  // An empty listing, with no class id line, is unreadable; a class id followed by no streams is
  // accepted.
  return !first;
}

}  // namespace

// A linear search that returns the first stream with that path, or nullptr when there is none.
const IndependentStream* IndependentReading::Find(std::string_view path) const {
  for (const IndependentStream& stream : streams) {
    if (stream.path == path) {
      return &stream;
    }
  }
  return nullptr;
}

IndependentReading ReadWithIndependentReader(const std::string& path) {
  IndependentReading reading;
  ScratchFolder work;
  const std::string outFolder = work / "streams";
  const std::string listing = work / "listing.txt";
  const std::string errors = work / "errors.txt";
  if (::mkdir(outFolder.c_str(), 0700) != 0) {
    reading.diagnostics = "cannot make " + outFolder;
    return reading;
  }
  const int status = RunPythonTool("ole_dump.py", {path, outFolder}, listing, errors);
  // Error output is kept even on success, so warnings from the tool reach the test.
  reading.diagnostics = ReadFileBytes(errors);
  if (status != 0) {
    reading.diagnostics += "ole_dump.py ended with status " + std::to_string(status);
    return reading;
  }
  if (!ParseListing(ReadFileBytes(listing), outFolder, &reading)) {
    reading.diagnostics += "ole_dump.py printed a listing that cannot be read";
    // Streams parsed before the bad line are dropped, so a failed reading never holds partial
    // streams.
    reading.streams.clear();
    return reading;
  }
  reading.opened = true;
  return reading;
}

}  // namespace wexolt::test_support
