#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/automation/dispatch_driver.h"
#include "platform/automation/word_members.h"

namespace wexolt {

// Client classes over the word processor's automation objects. Each wraps one object; a wrapper
// that holds none does nothing when called. Failing calls raise platform::AutomationError.

inline constexpr std::string_view kWordProgId = "Word.Application";

// Optional arguments of a method, in the server's order; position 1 is index 0.
template <std::size_t N>
using VariantArguments = std::array<platform::Variant, N>;

// Every position omitted.
template <std::size_t N>
VariantArguments<N> OmittedArguments() {
  VariantArguments<N> arguments;
  arguments.fill(platform::Variant::Omitted());
  return arguments;
}

// Sets the argument at a 1-based position.
template <std::size_t N>
void SetArgument(VariantArguments<N>& arguments, std::size_t position, platform::Variant value) {
  arguments.at(position - 1) = std::move(value);
}

class CWordDocuments;
class CWordSelection;
class CWordInlineShapes;
class CWordRange;
class CWordFont;

class CWordApplication : public platform::DispatchDriver {
 public:
  using DispatchDriver::DispatchDriver;
  CWordDocuments GetDocuments();
  void SetVisible(bool visible);
  std::string GetVersion();
  void Quit(const VariantArguments<3>& arguments);
  CWordSelection GetSelection();
};

class CWordDocument : public platform::DispatchDriver {
 public:
  using DispatchDriver::DispatchDriver;
  CWordInlineShapes GetInlineShapes();
  // The whole text of the document.
  CWordRange GetContent();
  // The text from a start to an end position, in characters.
  CWordRange Range(const VariantArguments<2>& arguments);
  void Close(const VariantArguments<3>& arguments);
  void SaveAs(const VariantArguments<16>& arguments);
};

class CWordDocuments : public platform::DispatchDriver {
 public:
  using DispatchDriver::DispatchDriver;
  CWordDocument Add(const VariantArguments<4>& arguments);
  CWordDocument Open(const VariantArguments<16>& arguments);
};

class CWordInlineShapes : public platform::DispatchDriver {
 public:
  using DispatchDriver::DispatchDriver;
  // The server's answer is an object that no caller uses; it is released at once.
  void AddPicture(std::string_view fileName, const VariantArguments<3>& arguments);
};

class CWordSelection : public platform::DispatchDriver {
 public:
  using DispatchDriver::DispatchDriver;
  void InsertFile(std::string_view fileName, const VariantArguments<4>& arguments);
  void SetStart(std::int32_t start);
  void SetText(std::string_view text);
  CWordRange GetRange();
};

class CWordRange : public platform::DispatchDriver {
 public:
  using DispatchDriver::DispatchDriver;
  CWordFont GetFont();
  std::string GetText();
  std::int32_t GetEnd();
};

class CWordFont : public platform::DispatchDriver {
 public:
  using DispatchDriver::DispatchDriver;
  void SetName(std::string_view name);
};

}  // namespace wexolt
