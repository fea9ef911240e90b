#pragma once
// The class-tree order, inclusion and inclusion signature of the two domain
// forms, as the class store takes them (its `Domains` parameter).
#include "explore/classes/firing_domain.hpp"

namespace vesk::classes {

namespace detail {
constexpr int order_code(DomainOrder o) {
  return o == DomainOrder::equal ? 0 : o == DomainOrder::less ? -1 : 1;
}
}  // namespace detail

// -W, -M, -S, -E, -Wm and -Mm: stored bounds compare as signed words.
struct IntegerDomains {
  static int order(const PackedDomain& stored, const PackedDomain& candidate) {
    return detail::order_code(compare_packed_domains_signed(stored, candidate));
  }
  static bool includes(const PackedDomain& outer, const PackedDomain& inner) {
    return compare_class_domains_int(outer, inner);
  }
  static std::uint64_t signature(const PackedDomain& d) { return domain_signature<IntegerBounds>(d); }
};

// -Ws (with or without multi-enabledness) and the strong construction: stored
// bounds compare as unsigned words, so an open bound follows a closed one of
// the same value; inclusion honours the open bits.
struct TimeBoundDomains {
  static int order(const PackedDomain& stored, const PackedDomain& candidate) {
    return detail::order_code(compare_packed_domains(stored, candidate));
  }
  static bool includes(const PackedDomain& outer, const PackedDomain& inner) {
    return compare_class_domains(outer, inner);
  }
  static std::uint64_t signature(const PackedDomain& d) { return domain_signature<TimeBounds>(d); }
};

}  // namespace vesk::classes
