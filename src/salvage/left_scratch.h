#pragma once

namespace wexolt {

// Removes what the engines of an earlier run left in the private temporary folder when it ended
// before they could: the package engine's scratch names (the document's text among them), the
// binary engine's scratch folder, the picture carver's folders, and what the office sessions of a
// program killed outright left. Called at start, before any
// engine of this run is made.
void RemoveLeftScratch();

}  // namespace wexolt
