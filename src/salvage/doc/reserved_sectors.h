#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wexolt {

// Sectors of a compound file known to hold none of a stream's bytes: FAT, DIFAT, directory and
// mini-FAT sectors, and the first sectors of other streams. A stream taken as contiguous because
// its chain is unknown passes over them. One flag per sector of the file.
class ReservedSectors {
 public:
  // Forgets every sector and makes room for sectorCount of them.
  void Reset(std::size_t sectorCount);
  // Marks the sector; one outside the file is passed over.
  void Reserve(std::int64_t sector);
  bool Contains(std::int64_t sector) const;

  // Reserves sectors for as long as it lives, and then frees those it marked itself.
  class Scope {
   public:
    Scope(ReservedSectors& reserved, std::span<const std::int32_t> sectors);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReservedSectors& reserved_;
    std::vector<std::size_t> marked_;
  };

 private:
  std::vector<bool> reserved_;
};

}  // namespace wexolt
