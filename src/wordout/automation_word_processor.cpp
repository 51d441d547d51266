/*
 * Keeps one function-local static processor for all callers; ending its processes searches the
 * system desktop.
 */
#include "wordout/automation_word_processor.h"

#include "wordout/terminate_word.h"

namespace wexolt {

void AutomationWordProcessor::EndProcesses() { TerminateWord(); }

WordProcessor& SystemWordProcessor() {
  static AutomationWordProcessor word;
  return word;
}

}  // namespace wexolt
