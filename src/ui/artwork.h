#pragma once

#include <wx/animate.h>
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace wexolt {

// The help book, looked for in the program's folder.
inline constexpr char kHelpBookFileName[] = "Wexolt for Word.htb";

// The program's pictures, embedded at build time and addressed by the ids the windows use.
// Call on the user-interface thread once the application object exists.

// Bitmaps 180, 189, 190, 192, 233 and 270 at their own sizes; an invalid bitmap for any other id.
wxBitmap LoadBitmapResource(int id);

// Icons 244 to 247 at 22 pixels, 260 and 261 at 16, 128 at 16, 32 and 48; an invalid bitmap for
// any other id or size.
wxBitmap LoadIconResource(int id, int size);

// Icon 128 in every size it is drawn in, for the program's windows.
wxIconBundle ProgramIcons();

// Animation 274 into clip, made by the control that is to play it; false for any other id.
bool LoadAnimationResource(int id, wxAnimation& clip);

}  // namespace wexolt
