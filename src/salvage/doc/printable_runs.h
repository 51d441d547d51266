#pragma once

#include "salvage/doc/raw_text_block.h"

namespace wexolt {

// Rewrites the copy of a binary block as the printable runs that hold a space, each preceded by
// a space, ready to be read as one-byte text.
void CollectPrintableRuns(WorkCopy& copy);

}  // namespace wexolt
