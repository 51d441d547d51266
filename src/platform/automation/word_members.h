#pragma once

#include <cstddef>

#include "platform/automation/dispatch.h"

// The word processor's object model as the program calls it: each member's dispatch identifier
// and kind of call, grouped by the object that has it, and the positions (from 1) of the
// arguments that carry a value. The client wrappers call by it and the server answers by it.
namespace wexolt::platform::word_members {

struct Member {
  DispId id;
  InvokeKind kind;

  bool Is(DispId calledId, InvokeKind calledKind) const {
    return id == calledId && kind == calledKind;
  }
};

namespace application {
inline constexpr Member kDocuments{6, InvokeKind::kPropertyGet};
inline constexpr Member kVisible{23, InvokeKind::kPropertyPut};
inline constexpr Member kVersion{24, InvokeKind::kPropertyGet};
inline constexpr Member kQuit{1105, InvokeKind::kMethod};
inline constexpr Member kSelection{5, InvokeKind::kPropertyGet};
}  // namespace application

namespace documents {
inline constexpr Member kAdd{14, InvokeKind::kMethod};
inline constexpr Member kOpen{19, InvokeKind::kMethod};
inline constexpr std::size_t kOpenFileNamePosition = 1;
inline constexpr std::size_t kOpenFormatPosition = 10;
inline constexpr std::size_t kOpenAndRepairPosition = 13;
inline constexpr std::size_t kNoEncodingDialogPosition = 15;
}  // namespace documents

namespace document {
inline constexpr Member kInlineShapes{68, InvokeKind::kPropertyGet};
// The whole text of the document, as a range.
inline constexpr Member kContent{41, InvokeKind::kPropertyGet};
// The text between two character positions, as a range; the end is held to the document's.
inline constexpr Member kRange{2000, InvokeKind::kMethod};
inline constexpr std::size_t kRangeStartPosition = 1;
inline constexpr std::size_t kRangeEndPosition = 2;
inline constexpr Member kClose{1105, InvokeKind::kMethod};
inline constexpr Member kSaveAs{376, InvokeKind::kMethod};
inline constexpr std::size_t kSaveAsFileNamePosition = 1;
inline constexpr std::size_t kSaveAsFormatPosition = 2;
inline constexpr std::size_t kCloseSaveChangesPosition = 1;
}  // namespace document

namespace inline_shapes {
// The picture's file name goes first, by value.
inline constexpr Member kAddPicture{100, InvokeKind::kMethod};
inline constexpr std::size_t kAddPictureFileNamePosition = 1;
}  // namespace inline_shapes

namespace selection {
// The file name goes first, by value.
inline constexpr Member kInsertFile{123, InvokeKind::kMethod};
inline constexpr std::size_t kInsertFileNamePosition = 1;
inline constexpr Member kStart{3, InvokeKind::kPropertyPut};
inline constexpr Member kText{0, InvokeKind::kPropertyPut};
inline constexpr Member kRange{400, InvokeKind::kPropertyGet};
}  // namespace selection

namespace range {
inline constexpr Member kFont{5, InvokeKind::kPropertyGet};
inline constexpr Member kText{0, InvokeKind::kPropertyGet};
// The position in characters behind the range's last.
inline constexpr Member kEnd{4, InvokeKind::kPropertyGet};
}  // namespace range

namespace font {
inline constexpr Member kName{142, InvokeKind::kPropertyPut};
}  // namespace font

// A property put carries its value as the only argument.
inline constexpr std::size_t kPutValuePosition = 1;

}  // namespace wexolt::platform::word_members
