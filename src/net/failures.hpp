#pragma once
// Failures that end a stage. They travel only off the hot paths (reading,
// preparation, output errors); constructions report outcomes as values.
#include <stdexcept>
#include <string>

namespace vesk {

// Raised after the raiser has written its own message to the error stream and
// flushed it; the top level flushes every stream and exits with status 1.
struct Bye {};

// A time bound whose magnitude would leave the 30 bits that encode it.
struct BoundOverflow {};

// An interval whose lower bound exceeds its upper bound.
struct EmptyInterval {};

// A quoted name that cannot be read back (empty, unclosed brace).
struct FrVesk {};

// An impossible branch or an internal inconsistency; the text ends in
// "please report it" or reads "control shouldn't reach here".
struct InternalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vesk
