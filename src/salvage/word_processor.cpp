/*
 * Supplies the absent word processor: one function-local static object, made on first use, whose
 * saves and writes all report failure and whose ending of processes does nothing.
 */
#include "salvage/word_processor.h"

namespace wexolt {

namespace {

class AbsentWord final : public WordProcessor {
 public:
  bool SaveDocument(std::string_view, std::string_view, int*, const SavedTextCheck&) override {
    return false;
  }
  // Unlike the other calls, this one also reports through *notStarted that no word processor could
  // be started, so the pointer must not be null.
  bool SavePackage(std::string_view, std::string_view, bool* notStarted) override {
    *notStarted = true;
    return false;
  }
  bool WriteDocTextDocument(std::string_view, std::string_view, std::string_view,
                            int*) override {
    return false;
  }
  bool WritePackageTextDocument(std::string_view, std::string_view, std::string_view) override {
    return false;
  }
  void EndProcesses() override {}
};

}  // namespace

WordProcessor& AbsentWordProcessor() {
  static AbsentWord absent;
  return absent;
}

}  // namespace wexolt
