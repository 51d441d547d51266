#include "support/independent_ole_reader.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/scratch_folder.h"

extern char** environ;

namespace wexolt::testing {

namespace {

// Runs the dump script with its output going to files; the exit status, or -1 when it could not
// be started or did not exit normally.
int RunDump(const std::string& path, const std::string& outFolder, const std::string& listing,
            const std::string& errors) {
  std::string python = WEXOLT_PYTHON;
  std::string isolated = "-I";  // no user site, no PYTHON* variables
  std::string noBytecode = "-B";
  std::string script = std::string(WEXOLT_TEST_TOOLS_DIR) + "/ole_dump.py";
  std::string file = path;
  std::string folder = outFolder;
  char* argv[] = {python.data(), isolated.data(), noBytecode.data(), script.data(),
                  file.data(),   folder.data(),   nullptr};

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return -1;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the listing: the class id line, then "path TAB size TAB file" per stream. False when a
// line does not have that form.
bool ParseListing(const std::string& listing, const std::string& outFolder,
                  IndependentReading* reading) {
  std::size_t lineStart = 0;
  bool first = true;
  while (lineStart < listing.size()) {
    std::size_t lineEnd = listing.find('\n', lineStart);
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
    const std::size_t fileTab = line.rfind('\t');
    const std::size_t sizeTab = fileTab == std::string::npos || fileTab == 0
                                    ? std::string::npos
                                    : line.rfind('\t', fileTab - 1);
    if (sizeTab == std::string::npos) {
      return false;
    }
    const std::string sizeText = line.substr(sizeTab + 1, fileTab - sizeTab - 1);
    const std::string fileName = line.substr(fileTab + 1);
    if (sizeText.empty() || sizeText.find_first_not_of("0123456789") != std::string::npos ||
        fileName.empty() || fileName.find('/') != std::string::npos) {
      return false;
    }
    IndependentStream& stream = reading->streams.emplace_back();
    stream.path = line.substr(0, sizeTab);
    stream.size = std::stoull(sizeText);
    stream.bytes = ReadFileBytes(outFolder + "/" + fileName);
  }
  return !first;
}

}  // namespace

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
  const int status = RunDump(path, outFolder, listing, errors);
  reading.diagnostics = ReadFileBytes(errors);
  if (status != 0) {
    reading.diagnostics += "ole_dump.py ended with status " + std::to_string(status);
    return reading;
  }
  if (!ParseListing(ReadFileBytes(listing), outFolder, &reading)) {
    reading.diagnostics += "ole_dump.py printed a listing that cannot be read";
    reading.streams.clear();
    return reading;
  }
  reading.opened = true;
  return reading;
}

}  // namespace wexolt::testing
