#include "salvage/docx/docx_repair.h"

#include <utility>

#include "platform/automation/automation_registry.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/temp_folder.h"
#include "salvage/doc/folder_utils.h"
#include "wordout/terminate_word.h"

namespace wexolt {

namespace {

// A name in the temporary folder; empty when there is none.
std::string InTempFolder(std::string_view name) {
  const std::string folder = GetTempFolderPath();
  if (folder.empty()) {
    return {};
  }
  return folder + std::string(name);
}

void RemoveScratchFile(const std::string& path) {
  if (!path.empty()) {
    platform::RemoveFile(path);
  }
}

// Scratch left by an earlier package, or by this one, goes before and after any work; the text
// files too, since a user's document text must not outlive the run that took it out.
void ClearScratchArea(std::string_view extension) {
  DeleteFolderTree(ScratchFolderPath());
  RemoveScratchFile(FirstScratchPackagePath(extension));
  RemoveScratchFile(SecondScratchPackagePath(extension));
  RemoveScratchFile(ScratchZipPath());
  RemoveScratchFile(XmlTextPath());
  RemoveScratchFile(RewrittenPartPath());
}

void WriteNewFile(std::string_view path, platform::FileType type, const void* data,
                  std::size_t count) {
  if (path.empty()) {
    return;
  }
  CPathMaker().CreatePath(platform::GetFolderFromPath(path));
  ClearAttributesAndRemove(path, true);
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kCreateReadWrite, type)) {
    return;
  }
  // A write that fails, on a full disk say, keeps what was written and the run goes on: the
  // package then lacks or holds a short part, which the word processor's repair may still take.
  file.Write(data, count);
  file.Close();
}

}  // namespace

CHandleHolder::~CHandleHolder() { handle.Close(); }

CDocxRepair::CDocxRepair(std::string extensionText) : extension(std::move(extensionText)) {
  ClearScratchArea(extension);
  platform::InitializeAutomationForThread();
}

CDocxRepair::~CDocxRepair() {
  ClearScratchArea(extension);
  TerminateWord();
}

void CDocxRepair::ShowStatusText(std::string_view text) {
  if (statusWnd != nullptr) {
    statusWnd->SetText(text);
  }
}

std::string GetTempFolderPath() { return platform::GetPrivateTempFolder(); }

std::string ScratchFolderPath() { return InTempFolder("TempDirPemby/"); }

std::string ScratchZipPath() { return InTempFolder("temp12temp.zip"); }

std::string FirstScratchPackagePath(std::string_view extension) {
  const std::string path = InTempFolder("temp12swe1");
  return path.empty() ? path : path + std::string(extension);
}

std::string SecondScratchPackagePath(std::string_view extension) {
  const std::string path = InTempFolder("temp12swe2");
  return path.empty() ? path : path + std::string(extension);
}

std::string XmlTextPath() { return InTempFolder("Pe0121test.txt"); }

std::string RewrittenPartPath() { return InTempFolder("Pe0121testTemp.txt"); }

std::string ClearAttributesAndRemove(std::string_view path, bool remove) {
  platform::ClearAttributes(path);
  if (remove) {
    platform::RemoveFile(path);
  }
  return std::string(path);
}

void WriteTextFile(std::string_view path, std::string_view text) {
  WriteNewFile(path, platform::FileType::kText, text.data(), text.size());
}

void WriteBinaryFile(std::string_view path, const std::uint8_t* bytes, std::uint32_t length) {
  WriteNewFile(path, platform::FileType::kBinary, bytes, bytes == nullptr ? 0 : length);
}

}  // namespace wexolt
