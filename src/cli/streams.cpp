/*
 * Buffers the run's input and output over file descriptors and lets the output, digest and error
 * roles share a stream or have their own. One static object owns the buffers and the opened files,
 * and the roles are plain pointers, so redirecting a role leaves its former stream intact. Written
 * bytes wait in a buffer until it runs out of room or is flushed, and a failed write stays
 * recorded there. The functions that end the run flush, report failed buffers and derive the exit
 * status, so they belong after the last output.
 */
#include "cli/streams.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "net/failures.hpp"

namespace vesk::cli {

namespace {

constexpr std::size_t output_buffer_size = std::size_t{1} << 20;
constexpr std::size_t error_buffer_size = std::size_t{1} << 16;
constexpr std::size_t input_buffer_size = std::size_t{1} << 20;

}  // namespace

FdOutputBuffer::FdOutputBuffer(int fd, std::size_t capacity, bool owns_fd, std::string name)
    : fd_(fd), owns_fd_(owns_fd), name_(std::move(name)), buffer_(capacity) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FdOutputBuffer::~FdOutputBuffer() {
  // A failure in this last drain can no longer reach the exit status, so the run has to flush
  // earlier to notice it.
  drain();
  if (owns_fd_) ::close(fd_);
}

// A write may accept only part of the data, so the loop advances by what was taken: of 100 bytes
// with 60 accepted, 40 remain. An interrupted call is repeated. On failure this records only the
// error number; the caller sets failed_.
bool FdOutputBuffer::write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_number_ = errno;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool FdOutputBuffer::drain() {
  // Must be computed before setp, which moves pptr back to the start. The bytes stay in the room,
  // so they can still be written after the reset, and on failure they are already dropped.
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  if (failed_) return false;
  if (pending > 0 && !write_all(buffer_.data(), pending)) failed_ = true;
  return !failed_;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type ch) {
  if (!drain()) return traits_type::eof();
  // An eof argument brings no character to store; not_eof turns it into a value that means
  // success.
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

std::streamsize FdOutputBuffer::xsputn(const char* text, std::streamsize count) {
  if (failed_) return 0;
  const std::size_t size = static_cast<std::size_t>(count);
  const std::size_t room = static_cast<std::size_t>(epptr() - pptr());
  if (size <= room) {
    std::memcpy(pptr(), text, size);
    // pbump takes an int; the buffer is far below INT_MAX.
    pbump(static_cast<int>(size));
    return count;
  }
  // Older bytes go out first to keep the order. With 1048000 bytes held in a buffer of 1048576,
  // 576 are free: a text of 1000 bytes forces a drain and is then copied, while a text as large as
  // the whole buffer or larger is written directly.
  if (!drain()) return 0;
  if (size >= buffer_.size()) {
    if (!write_all(text, size)) {
      failed_ = true;
      return 0;
    }
    return count;
  }
  std::memcpy(pptr(), text, size);
  pbump(static_cast<int>(size));
  return count;
}

int FdOutputBuffer::sync() { return drain() ? 0 : -1; }

FdInputBuffer::FdInputBuffer(int fd, std::size_t capacity, bool owns_fd)
    : fd_(fd), owns_fd_(owns_fd), buffer_(capacity) {
  // An empty get area makes the first read call underflow.
  setg(buffer_.data(), buffer_.data(), buffer_.data());
}

FdInputBuffer::~FdInputBuffer() {
  if (owns_fd_) ::close(fd_);
}

FdInputBuffer::int_type FdInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ReadFailure{errno};
    // The end is not remembered, so a further call reads the descriptor again.
    if (got == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }
}

namespace {

// One opened writing file with its stream; shared by every role that names it.
struct WritingFile {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  // Declared after `name`, which its initialiser copies because the constructor parameter has been
  // moved from by then, and before `stream`, which keeps its address.
  FdOutputBuffer buffer;
  std::ostream stream;

  WritingFile(std::string file_name, int fd, const struct stat& status)
      : name(std::move(file_name)),
        device(status.st_dev),
        inode(status.st_ino),
        buffer(fd, output_buffer_size, true, name),
        stream(&buffer) {}
};

struct ReadingFile {
  FdInputBuffer buffer;
  std::istream stream;
  explicit ReadingFile(int fd) : buffer(fd, input_buffer_size, true), stream(&buffer) {
    // With badbit in the mask the stream rethrows the buffer's ReadFailure; without it, the stream
    // would swallow the exception and only set badbit.
    stream.exceptions(std::ios::badbit);
  }
};

struct RunStreamCells {
  FdInputBuffer stdin_buffer{STDIN_FILENO, input_buffer_size, false};
  FdOutputBuffer stdout_buffer{STDOUT_FILENO, output_buffer_size, false, "standard output"};
  FdOutputBuffer stderr_buffer{STDERR_FILENO, error_buffer_size, false, "standard error"};
  std::istream standard_input{&stdin_buffer};
  std::ostream standard_output{&stdout_buffer};
  std::ostream standard_error{&stderr_buffer};

  // A failed read reaches the reader as the buffer's ReadFailure.
  RunStreamCells() { standard_input.exceptions(std::ios::badbit); }

  std::unique_ptr<ReadingFile> input_file;
  // Held by pointer because the roles and the streams keep addresses that must survive growth of
  // the vector.
  std::vector<std::unique_ptr<WritingFile>> writing_files;

  std::istream* input = &standard_input;
  std::ostream* output = &standard_output;
  std::ostream* digest = &standard_output;
  std::ostream* error = &standard_error;

  bool all_ok() const {
    // The buffers are checked as well as the roles, since a failed buffer counts even when no role
    // points to it any more.
    if (stdout_buffer.failed() || stderr_buffer.failed()) return false;
    for (const auto& file : writing_files)
      if (file->buffer.failed()) return false;
    return !output->bad() && !digest->bad() && !error->bad();
  }

  // Buffers whose failure has been reported.
  std::vector<const FdOutputBuffer*> reported;
};

RunStreamCells& cells() {
  // Built on first use and destroyed by std::exit, which drains the output buffers and closes the
  // opened files.
  static RunStreamCells instance;
  return instance;
}

// "cannot write " for every buffer that failed since the last report, on
// the error stream unless its own buffer failed.
void report_write_failures(RunStreamCells& s) {
  const auto* error_buffer = dynamic_cast<const FdOutputBuffer*>(s.error->rdbuf());
  // Without a working error buffer the messages have nowhere to go, so no failure is marked as
  // reported.
  if (error_buffer == nullptr || error_buffer->failed()) return;
  std::vector<const FdOutputBuffer*> buffers{&s.stdout_buffer};
  for (const auto& file : s.writing_files) buffers.push_back(&file->buffer);
  buffers.push_back(&s.stderr_buffer);
  bool written = false;
  for (const FdOutputBuffer* buffer : buffers) {
    if (!buffer->failed() || std::find(s.reported.begin(), s.reported.end(), buffer) != s.reported.end())
      continue;
    s.reported.push_back(buffer);
    *s.error << "cannot write " << buffer->name() << ": " << std::strerror(buffer->error_number()) << '\n';
    written = true;
  }
  if (written) s.error->flush();
}

// Flushes the three roles in the order error, digest, output, and reports
// the writes that failed.
bool flush_roles() {
  RunStreamCells& s = cells();
  s.error->flush();
  s.digest->flush();
  s.output->flush();
  report_write_failures(s);
  // Asked after the report, so a failure while writing the messages themselves also counts.
  return s.all_ok();
}

}  // namespace

std::istream& input_stream() { return *cells().input; }
std::ostream& output_stream() { return *cells().output; }
std::ostream& digest_stream() { return *cells().digest; }
std::ostream& error_stream() { return *cells().error; }

bool streams_written_ok() { return cells().all_ok(); }

void error_exit() {
  flush_roles();
  std::exit(1);
}

int finish_run() { return flush_roles() ? 0 : 1; }

int exit_status_after_help() {
  RunStreamCells& s = cells();
  s.output->flush();
  report_write_failures(s);
  return s.all_ok() ? 0 : 1;
}

namespace stream_roles {

bool open_input(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  RunStreamCells& s = cells();
  s.input_file = std::make_unique<ReadingFile>(fd);
  s.input = &s.input_file->stream;
  return true;
}

namespace {

void assign_role(RunStreamCells& s, WritingRole role, std::ostream& stream) {
  switch (role) {
    case WritingRole::output: s.output = &stream; break;
    case WritingRole::digest: s.digest = &stream; break;
    case WritingRole::error: s.error = &stream; break;
  }
}

}  // namespace

bool open_writing(WritingRole role, const std::string& name) {
  RunStreamCells& s = cells();
  WritingFile* file = nullptr;
  struct stat existing {};
  // Looked up before opening, since O_TRUNC would empty a file that another role is already
  // writing. For "out.txt" followed by "./out.txt" the names differ but device and inode agree, so
  // both roles share one buffer.
  const bool exists = ::stat(name.c_str(), &existing) == 0;
  for (const auto& opened : s.writing_files) {
    if (opened->name == name ||
        (exists && opened->device == existing.st_dev && opened->inode == existing.st_ino)) {
      file = opened.get();
      break;
    }
  }
  std::ostream* standard = nullptr;
  if (file == nullptr && exists) {
    // "/dev/stdout" and the like: keep one buffer per open file.
    struct stat out_status {};
    struct stat err_status {};
    // Standard output is tested first, so it is chosen when both descriptors lead to the same
    // file, such as one terminal.
    if (::fstat(STDOUT_FILENO, &out_status) == 0 && out_status.st_dev == existing.st_dev &&
        out_status.st_ino == existing.st_ino)
      standard = &s.standard_output;
    else if (::fstat(STDERR_FILENO, &err_status) == 0 && err_status.st_dev == existing.st_dev &&
             err_status.st_ino == existing.st_ino)
      standard = &s.standard_error;
  }
  if (standard != nullptr) {
    assign_role(s, role, *standard);
    return true;
  }
  if (file == nullptr) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // The identity is taken from the new descriptor because `existing` describes nothing when the
    // file was only just created.
    struct stat status {};
    ::fstat(fd, &status);
    s.writing_files.push_back(std::make_unique<WritingFile>(name, fd, status));
    file = s.writing_files.back().get();
  }
  assign_role(s, role, file->stream);
  return true;
}

}  // namespace stream_roles

}  // namespace vesk::cli
