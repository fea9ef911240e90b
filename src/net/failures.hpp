#pragma once
// Failures that end a stage. They travel only off the hot paths (reading,
// preparation, output errors); constructions report outcomes as values.
#include <cstddef>
#include <cstdint>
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

// A read from an input stream failed, which is not its end. error_number is
// the system's reason (0 when unknown). The run's input buffers raise it
// through their streams; the top level names the input.
struct ReadFailure {
  int error_number = 0;
};

// What the run was doing when it failed, as the messages name it.
enum class Activity : std::uint8_t { reading, preparing, exploring, writing };

inline const char* activity_name(Activity activity) {
  static constexpr const char* names[] = {"reading", "preparing", "exploring", "writing"};
  return names[static_cast<std::size_t>(activity)];
}

inline std::string out_of_memory_message(Activity activity) {
  return std::string("out of memory while ") + activity_name(activity);
}

// A sum or difference of time bounds that a construction could not encode:
// the net's bounds lie too close to the encoded maximum for it.
inline std::string bound_overflow_message(Activity activity) {
  return std::string("time bound out of range while ") + activity_name(activity);
}

// Memory ran out where the activity is known better than at the top level,
// which writes the message.
struct OutOfMemory {
  Activity activity = Activity::exploring;
};

// A quoted name that cannot be read back (empty, unclosed brace).
struct FrVesk {};

// An impossible branch or an internal inconsistency; the text ends in
// "please report it" or reads "control shouldn't reach here".
struct InternalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vesk
