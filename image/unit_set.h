#pragma once
#include <cstdint>
#include <vector>

namespace brv {

// A set of unit numbers below a bound: a bitmap whose pages are allocated
// only when a bit in them is first set, so that a huge sparse volume costs
// what its walks touch rather than one bit per unit.
class UnitSet {
 public:
  UnitSet() = default;
  explicit UnitSet(std::uint64_t bound);

  // Whether `unit` is in the set; none at or past the bound is.
  bool contains(std::uint64_t unit) const {
    if (unit >= bound_) return false;
    const std::vector<std::uint64_t>& page = pages_[static_cast<std::size_t>(unit >> kPageShift)];
    return !page.empty() && ((page[word_in_page(unit)] >> (unit & 63u)) & 1u) != 0;
  }
  // Adds `unit`; one at or past the bound is left out.
  void insert(std::uint64_t unit);
  // Takes `unit` out; its page stays, to be set again without a new one.
  void erase(std::uint64_t unit);

 private:
  // 32768 units a page: 4 KiB of bits.
  static constexpr unsigned kPageShift = 15;
  static constexpr std::size_t kPageWords = (std::size_t{1} << kPageShift) / 64;
  static std::size_t word_in_page(std::uint64_t unit) {
    return static_cast<std::size_t>((unit >> 6) & (kPageWords - 1));
  }

  std::uint64_t bound_ = 0;
  std::vector<std::vector<std::uint64_t>> pages_;  // empty until a bit in it is set
};

}  // namespace brv
