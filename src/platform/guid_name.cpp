#include "platform/guid_name.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>

namespace wexolt::platform {

namespace {

using GuidBytes = std::array<std::uint8_t, 16>;

// The groups of hexadecimal digits start after the brace and end at each dash.
constexpr std::string_view kGuidShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";

// Only for a kernel or sandbox that refuses getrandom. One device per thread, because sharing
// one between threads is not promised to be safe.
void FillFromRandomDevice(GuidBytes& bytes, std::size_t from) {
  thread_local std::random_device device;
  for (std::size_t i = from; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(device());
}

// The kernel's generator: well seeded, and safe to call from any thread without a lock.
void FillRandom(GuidBytes& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      FillFromRandomDevice(bytes, filled);
      return;
    }
  }
}

// Marks the bytes as a random GUID: version 4 and the variant bits 10.
void StampVersion4(GuidBytes& bytes) {
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
}

std::string FormatGuid(const GuidBytes& bytes) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string text(kGuidShape);
  std::size_t next = 0;
  for (char& c : text) {
    if (c == 'X') {
      const std::uint8_t byte = bytes[next / 2];
      c = kHexDigits[next % 2 == 0 ? byte >> 4 : byte & 0x0F];
      ++next;
    }
  }
  return text;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string MakeGuidName() {
  GuidBytes bytes{};
  FillRandom(bytes);
  StampVersion4(bytes);
  return FormatGuid(bytes);
}

bool IsGuidName(std::string_view name) {
  if (name.size() != kGuidShape.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (kGuidShape[i] == 'X' ? !IsHexDigit(name[i]) : name[i] != kGuidShape[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace wexolt::platform
