#pragma once
// The run's streams: the input, output, digest and error streams. Until the
// positional files are opened they are the standard input, the standard
// output (one stream for the report and the digest) and the standard error.
// Output goes through large buffers over file descriptors; a failed write is
// remembered and makes the run end with status 1.
#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace vesk::cli {

// The room of a stream buffer, left uninitialised: its pages are only
// touched once used, so a stream that is never read or written costs none.
class StreamRoom {
 public:
  explicit StreamRoom(std::size_t size) : data_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {}
  char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

// Output buffer over a file descriptor. A write that fails marks the buffer
// failed with the system's reason, drops what it holds and sets badbit on the
// stream (overflow and sync return failure); later writes are dropped.
class FdOutputBuffer : public std::streambuf {
 public:
  // name: the stream as the failure message names it.
  FdOutputBuffer(int fd, std::size_t capacity, bool owns_fd, std::string name);
  ~FdOutputBuffer() override;
  FdOutputBuffer(const FdOutputBuffer&) = delete;
  FdOutputBuffer& operator=(const FdOutputBuffer&) = delete;

  bool failed() const { return failed_; }
  int error_number() const { return error_number_; }
  const std::string& name() const { return name_; }
  int fd() const { return fd_; }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool drain();
  bool write_all(const char* data, std::size_t size);

  int fd_;
  bool owns_fd_;
  bool failed_ = false;
  int error_number_ = 0;
  std::string name_;
  StreamRoom buffer_;
};

// Input buffer over a file descriptor. A read that fails raises ReadFailure
// (the stream must let it through: its exceptions include badbit).
class FdInputBuffer : public std::streambuf {
 public:
  FdInputBuffer(int fd, std::size_t capacity, bool owns_fd);
  ~FdInputBuffer() override;
  FdInputBuffer(const FdInputBuffer&) = delete;
  FdInputBuffer& operator=(const FdInputBuffer&) = delete;

 protected:
  int_type underflow() override;

 private:
  int fd_;
  bool owns_fd_;
  StreamRoom buffer_;
};

// The current streams of the run. They change only while the positional
// files are opened, so a reference taken after that stays valid.
std::istream& input_stream();
std::ostream& output_stream();
std::ostream& digest_stream();
std::ostream& error_stream();

// Every end of the run below writes, for each stream that could not be
// written, "cannot write " with its name and the system's reason on the
// error stream (unless that stream is the one that failed).

// Flushes the error, digest and output streams, in this order, and ends the
// process with status 1.
[[noreturn]] void error_exit();

// Flushes the error, digest and output streams, in this order; returns 0, or
// 1 when some stream could not be written.
int finish_run();

// Flushes the output stream and returns 0, or 1 when it could not be written
// (the end after the help text).
int exit_status_after_help();

// True when every write to the streams so far has succeeded.
bool streams_written_ok();

// Opening the positional files (used by the end of the command line).
namespace stream_roles {

// Opens `name` for reading as the input stream; false when it cannot be opened.
bool open_input(const std::string& name);

enum class WritingRole { output, digest, error };

// Opens `name` for writing (created or truncated) as the stream of `role`.
// A file that an earlier writing role opened already (same name, or same
// device and inode) is shared instead of being truncated again. False when
// the file cannot be opened.
bool open_writing(WritingRole role, const std::string& name);

}  // namespace stream_roles

}  // namespace vesk::cli
