#include "explore/marking/place_invariant.hpp"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace vesk::marking {

namespace {

constexpr std::size_t row_limit = 4000;
// Some tens of milliseconds at most: the search is a shortcut, never worth more.
constexpr std::uint64_t work_limit = 20000000;
// About 16 MB of dense rows.
constexpr std::uint64_t dense_entry_limit = std::uint64_t{1} << 21;
constexpr std::int64_t coefficient_limit = std::int64_t{1} << 40;

struct Row {
  std::vector<std::int64_t> columns;   // weighted effect per transition
  std::vector<std::int64_t> weights;   // per place
  std::vector<std::uint64_t> support;  // the places of non-zero weight, one bit each
};

bool normalise(Row& r) {
  std::int64_t g = 0;
  for (const std::int64_t v : r.columns) g = std::gcd(g, v);
  for (const std::int64_t v : r.weights) g = std::gcd(g, v);
  if (g > 1) {
    for (std::int64_t& v : r.columns) v /= g;
    for (std::int64_t& v : r.weights) v /= g;
  }
  for (const std::int64_t v : r.columns) {
    if (std::llabs(v) > coefficient_limit) return false;
  }
  for (const std::int64_t v : r.weights) {
    if (v > coefficient_limit) return false;
  }
  return true;
}

bool support_contains(const Row& big, const Row& small) {
  for (std::size_t i = 0; i < big.support.size(); ++i) {
    if ((small.support[i] & ~big.support[i]) != 0) return false;
  }
  return true;
}

// Weights are never negative, so a combination's support is the union.
void set_support(Row& r, std::size_t place_count) {
  r.support.assign((place_count + 63) / 64, 0);
  for (std::size_t p = 0; p < place_count; ++p) {
    if (r.weights[p] != 0) r.support[p / 64] |= std::uint64_t{1} << (p % 64);
  }
}

}  // namespace

bool has_positive_place_invariant(const ExplorationNet& net) {
  const std::uint32_t place_count = net.place_count();
  const std::size_t n = net.transition_count();
  const std::size_t support_words = (std::size_t{place_count} + 63) / 64;
  // The dense rows alone cost places x (transitions + places) words: a net
  // too large for the search is simply not given the shortcut.
  std::uint64_t work = std::uint64_t{place_count} * (n + place_count);
  if (work > dense_entry_limit) return false;
  std::vector<Row> rows(place_count);
  for (std::uint32_t p = 0; p < place_count; ++p) {
    rows[p].columns.assign(n, 0);
    rows[p].weights.assign(place_count, 0);
    rows[p].weights[p] = 1;
    set_support(rows[p], place_count);
  }
  for (std::size_t t = 0; t < n; ++t) {
    for (const MarkingCell& c : net.effect(static_cast<std::uint32_t>(t)))
      rows[static_cast<std::size_t>(c.place)].columns[t] = c.count;
  }
  std::vector<std::uint8_t> done(n, 0);
  std::vector<std::uint64_t> ups(n);
  std::vector<std::uint64_t> downs(n);
  for (std::size_t step = 0; step < n; ++step) {
    // Eliminate first the column that makes the fewest new rows (counted
    // row by row, the order the rows lie in memory).
    std::fill(ups.begin(), ups.end(), 0);
    std::fill(downs.begin(), downs.end(), 0);
    for (const Row& r : rows) {
      for (std::size_t c = 0; c < n; ++c) {
        ups[c] += r.columns[c] > 0;
        downs[c] += r.columns[c] < 0;
      }
    }
    std::size_t t = n;
    std::uint64_t fewest = ~std::uint64_t{0};
    for (std::size_t c = 0; c < n; ++c) {
      if (!done[c] && ups[c] * downs[c] < fewest) {
        fewest = ups[c] * downs[c];
        t = c;
      }
    }
    done[t] = 1;
    work += rows.size() * n;
    std::vector<Row> kept;
    std::vector<const Row*> up;
    std::vector<const Row*> down;
    for (const Row& r : rows) {
      if (r.columns[t] == 0)
        kept.push_back(r);
      else if (r.columns[t] > 0)
        up.push_back(&r);
      else
        down.push_back(&r);
    }
    std::vector<Row> made;
    for (const Row* a : up) {
      for (const Row* b : down) {
        const std::int64_t x = -b->columns[t];
        const std::int64_t y = a->columns[t];
        Row r;
        r.columns.resize(n);
        r.weights.resize(place_count);
        for (std::size_t k = 0; k < n; ++k) r.columns[k] = x * a->columns[k] + y * b->columns[k];
        for (std::size_t k = 0; k < place_count; ++k) r.weights[k] = x * a->weights[k] + y * b->weights[k];
        if (!normalise(r)) return false;
        r.support.resize(support_words);
        for (std::size_t k = 0; k < support_words; ++k) r.support[k] = a->support[k] | b->support[k];
        made.push_back(std::move(r));
        work += n + place_count;
        if (kept.size() + made.size() > row_limit || work > work_limit) return false;
      }
    }
    // Keep only rows of minimal support.
    for (Row& r : made) kept.push_back(std::move(r));
    std::vector<std::uint8_t> keep(kept.size(), 1);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      work += kept.size() * support_words;
      if (work > work_limit) return false;
      for (std::size_t j = 0; j < kept.size() && keep[i]; ++j) {
        if (i == j || !support_contains(kept[i], kept[j])) continue;
        // Equal supports: keep the first.
        if (!support_contains(kept[j], kept[i]) || j < i) keep[i] = 0;
      }
    }
    std::vector<Row> minimal;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (keep[i]) minimal.push_back(std::move(kept[i]));
    }
    rows = std::move(minimal);
  }
  std::vector<std::uint64_t> covered(support_words, 0);
  for (const Row& r : rows) {
    for (std::size_t k = 0; k < support_words; ++k) covered[k] |= r.support[k];
  }
  for (std::uint32_t p = 0; p < place_count; ++p) {
    if ((covered[p / 64] >> (p % 64) & 1) == 0) return false;
  }
  return true;
}

}  // namespace vesk::marking
