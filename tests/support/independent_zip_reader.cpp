/*
 * Runs zip_dump.py on a package inside a scratch folder and turns its tab-separated listing into
 * an IndependentZipReading. The listing's first line holds the archive comment length. Each later
 * line describes one entry in 17 fields: numbers in decimal, the name and extra fields in hex, and
 * last the name of the file in the entries folder that holds the entry's data. A line that cannot
 * be parsed clears every entry and appends that line to diagnostics. Each entry's data is read
 * into memory before the function returns and the scratch folder goes away.
 */
#include "support/independent_zip_reader.h"

#include <sys/stat.h>

#include <charconv>
#include <string>

#include "support/python_tool.h"
#include "support/scratch_folder.h"

namespace wexolt::test_support {

namespace {

// The number of tab-separated fields on each entry line of the listing.
constexpr std::size_t kFieldCount = 17;

// Splits at every tab and keeps empty fields, so "a\t\tb" gives three fields, a line without a tab
// gives one, and an empty line gives a single empty field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) {
      return fields;
    }
    start = tab + 1;
  }
}

// Accepts only text that is entirely a number in the type's range; empty text, trailing characters
// and overflow all fail. For example, "12x" stops at 'x', so end falls short, and "70000" fails
// for a uint16_t.
template <typename Number>
bool ParseNumber(const std::string& text, Number* value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Decodes two hex digits per byte, so "0aff" gives the bytes 0x0A and 0xFF; an odd length or a
// non-hex digit fails, and empty text gives no bytes and succeeds.
bool ParseHex(const std::string& text, std::string* bytes) {
  if (text.size() % 2 != 0) {
    return false;
  }
  bytes->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc() || end != text.data() + i + 2) {
      return false;
    }
    bytes->push_back(static_cast<char>(value));
  }
  return true;
}

// Field order: name, method, size, compressed size, CRC, version made by, version needed, flags,
// external attributes, DOS date, DOS time, central and local extra fields in hex, the local
// header's CRC, compressed size and size, and the data file name.
bool ParseEntry(const std::string& line, const std::string& outFolder, IndependentZipEntry* entry) {
  const std::vector<std::string> f = SplitTabs(line);
  // The data file name must be non-empty and contain no '/', so that it names a file directly
  // inside the entries folder.
  if (f.size() != kFieldCount || f[16].empty() || f[16].find('/') != std::string::npos) {
    return false;
  }
  // The && chain stops at the first field that fails, so the entry may be left partly filled; the
  // caller then discards it by clearing all entries.
  const bool parsed =
      ParseHex(f[0], &entry->name) && ParseNumber(f[1], &entry->method) &&
      ParseNumber(f[2], &entry->size) && ParseNumber(f[3], &entry->compressedSize) &&
      ParseNumber(f[4], &entry->crc) && ParseNumber(f[5], &entry->versionMadeBy) &&
      ParseNumber(f[6], &entry->versionNeeded) && ParseNumber(f[7], &entry->flags) &&
      ParseNumber(f[8], &entry->externalAttributes) && ParseNumber(f[9], &entry->dosDate) &&
      ParseNumber(f[10], &entry->dosTime) && ParseHex(f[11], &entry->centralExtra) &&
      ParseHex(f[12], &entry->localExtra) && ParseNumber(f[13], &entry->localCrc) &&
      ParseNumber(f[14], &entry->localCompressedSize) && ParseNumber(f[15], &entry->localSize);
  if (parsed) {
    // The entry's data is read only after every field has parsed.
    entry->bytes = ReadFileBytes(outFolder + "/" + f[16]);
  }
  return parsed;
}

}  // namespace

const IndependentZipEntry* IndependentZipReading::Find(std::string_view name) const {
  for (const IndependentZipEntry& entry : entries) {
    if (entry.name == name) {
      return &entry;
    }
  }
  return nullptr;
}

std::vector<std::string> IndependentZipReading::Names() const {
  std::vector<std::string> names;
  for (const IndependentZipEntry& entry : entries) {
    names.push_back(entry.name);
  }
  return names;
}

IndependentZipReading ReadZipWithIndependentReader(const std::string& path) {
  IndependentZipReading reading;
  ScratchFolder work;
  const std::string outFolder = work / "entries";
  const std::string listing = work / "listing.txt";
  const std::string errors = work / "errors.txt";
  // The tool writes entry data into this folder, so the folder has to exist before the tool runs.
  if (::mkdir(outFolder.c_str(), 0700) != 0) {
    reading.diagnostics = "cannot make " + outFolder;
    return reading;
  }
  const int status = RunPythonTool("zip_dump.py", {path, outFolder}, listing, errors);
  // Whatever the tool wrote to its error file is kept even when it succeeded, and later messages
  // are appended after it.
  reading.diagnostics = ReadFileBytes(errors);
  if (status != 0) {
    reading.diagnostics += "zip_dump.py ended with status " + std::to_string(status);
    return reading;
  }
  const std::string text = ReadFileBytes(listing);
  std::size_t lineStart = 0;
  bool first = true;
  // Walks the listing one line at a time; a trailing newline ends the loop without an extra empty
  // line, but a blank line in the middle reaches a parser and fails.
  while (lineStart < text.size()) {
    const std::size_t lineEnd = text.find('\n', lineStart);
    const std::string line = text.substr(lineStart, lineEnd == std::string::npos
                                                         ? lineEnd
                                                         : lineEnd - lineStart);
    lineStart = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    // emplace_back adds the entry before it is parsed, so a failed parse leaves a partial entry
    // behind; the clear below removes it.
    const bool parsed = first ? ParseNumber(line, &reading.commentLength)
                              : ParseEntry(line, outFolder, &reading.entries.emplace_back());
    if (!parsed) {
      reading.diagnostics += "zip_dump.py printed a listing that cannot be read: " + line;
      reading.entries.clear();
      return reading;
    }
    first = false;
  }
  // The reading counts as opened only when at least the comment-length line was read; an empty
  // listing from a successful run leaves opened false.
  reading.opened = !first;
  return reading;
}

}  // namespace wexolt::test_support
