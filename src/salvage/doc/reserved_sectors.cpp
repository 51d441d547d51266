/*
 * Keeps one flag per sector and lets a Scope add flags for as long as it lives. A Scope marks only
 * sectors not yet set and clears just those when destroyed, so a sector reserved before the Scope
 * stays reserved after it.
 */
#include "salvage/doc/reserved_sectors.h"

namespace wexolt {

void ReservedSectors::Reset(std::size_t sectorCount) { reserved_.assign(sectorCount, false); }

void ReservedSectors::Reserve(std::int64_t sector) {
  // Negative values and values at or past the sector count are ignored.
  if (sector >= 0 && static_cast<std::uint64_t>(sector) < reserved_.size()) {
    reserved_[static_cast<std::size_t>(sector)] = true;
  }
}

bool ReservedSectors::Contains(std::int64_t sector) const {
  return sector >= 0 && static_cast<std::uint64_t>(sector) < reserved_.size() &&
         reserved_[static_cast<std::size_t>(sector)];
}

ReservedSectors::Scope::Scope(ReservedSectors& reserved, std::span<const std::int32_t> sectors)
    : reserved_(reserved) {
  for (const std::int32_t sector : sectors) {
    if (sector >= 0 && static_cast<std::size_t>(sector) < reserved_.reserved_.size() &&
        !reserved_.reserved_[static_cast<std::size_t>(sector)]) {
      reserved_.reserved_[static_cast<std::size_t>(sector)] = true;
      marked_.push_back(static_cast<std::size_t>(sector));
    }
  }
}

// The indexes in marked_ are not checked again, so the flags must still be at least as long as
// when the Scope was built.
ReservedSectors::Scope::~Scope() {
  for (const std::size_t sector : marked_) {
    reserved_.reserved_[sector] = false;
  }
}

}  // namespace wexolt
