/*
 * Sets and clears bits in a paged bitmap: the bits of a unit number from bit 15 up pick the page,
 * the lower 15 the bit.
 */
#include "image/unit_set.h"

namespace brv {

// The + 1 covers a bound that ends inside a page: 40000 >> 15 is 1, yet units 32768 to 39999 need
// a second page.
UnitSet::UnitSet(std::uint64_t bound) : bound_(bound), pages_(static_cast<std::size_t>((bound >> kPageShift) + 1)) {}

void UnitSet::insert(std::uint64_t unit) {
  if (unit >= bound_) return;
  std::vector<std::uint64_t>& page = pages_[static_cast<std::size_t>(unit >> kPageShift)];
  if (page.empty()) page.resize(kPageWords);
  page[word_in_page(unit)] |= std::uint64_t{1} << (unit & 63u);
}

void UnitSet::erase(std::uint64_t unit) {
  if (unit >= bound_) return;
  std::vector<std::uint64_t>& page = pages_[static_cast<std::size_t>(unit >> kPageShift)];
  if (!page.empty()) page[word_in_page(unit)] &= ~(std::uint64_t{1} << (unit & 63u));
}

}  // namespace brv
