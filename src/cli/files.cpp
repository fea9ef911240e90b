/*
 * Turns the file names of the command line into opened streams and settled cells.
 * finish_command_line opens the input first, which fixes the notation, data_module_net and
 * input_file_name. The output, digest and error roles follow, because each is compared with that
 * input name before it is opened for writing. Names are taken apart on their text alone, while the
 * test for two names of one file asks the file system. A refusal writes its line, flushes and
 * raises Bye, which ends the sequence where it stands.
 */
#include "cli/files.hpp"

#include <array>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/streams.hpp"
#include "modules/data_module.hpp"
#include "net/failures.hpp"

namespace vesk::cli {

namespace {

constexpr std::array<std::string_view, 4> input_format_names{"net", "ndr", "tpn", "pnml"};
// This is also the order of the search: with both a.net and a.pnml beside a.tts, a.net is taken.
constexpr std::array<std::string_view, 4> description_extensions{"net", "ndr", "tpn", "pnml"};
// An extension added here also needs its kind in the loop of finish_command_line; without it the
// output kind would stay verbose.
constexpr std::array<std::string_view, 5> lts_format_names{"aut", "bcg", "ktz", "mec", "alt"};

// The comparison is exact, so an extension typed as "PNML" does not match "pnml".
template <std::size_t N>
bool is_among(const std::array<std::string_view, N>& names, std::string_view text) {
  for (const std::string_view name : names)
    if (name == text) return true;
  return false;
}

// The message is flushed before Bye is raised, so it does not depend on what the handler does.
[[noreturn]] void refuse(std::string_view message) {
  std::ostream& err = error_stream();
  err << message << '\n';
  err.flush();
  throw Bye{};
}

[[noreturn]] void refuse_unopenable(std::string_view name) {
  std::string message = "cannot open ";
  message += name;
  refuse(message);
}

// Can the file be opened for reading? Only tested; nothing is read.
bool can_open_for_reading(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  // A directory can be opened read-only on POSIX systems, so its type has to be tested as well.
  // Only directories are excluded: a device or a pipe still counts as readable.
  const bool regular = ::fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode);
  ::close(fd);
  return regular;
}

// The time transition system lookup: the first net description beside the
// canonical name that can be opened becomes the input name.
void find_tts_description(options::OptionCells& cells, const std::string& canonical,
                          std::string& input_name) {
  cells.data_module_net = true;
  // For "dir/a.tts" the names tried are "dir/a.net", "dir/a.ndr" and so on. When the notation was
  // forced by flag, a name without an extension serves as its own base.
  const std::string base = split_extension(canonical).base;
  for (const std::string_view extension : description_extensions) {
    std::string sibling = base;
    sibling += '.';
    sibling += extension;
    if (can_open_for_reading(sibling)) {
      input_name = std::move(sibling);
      return;
    }
  }
  // Unlike every other reading error, this one goes to the output stream
  // (still the standard output at this point).
  std::ostream& out = output_stream();
  out << "cannot find net description for tts " << canonical << '\n';
  out.flush();
  throw Bye{};
}

// Decides `input_format` and `data_module_net` for a named input and
// returns the name of the file to open.
std::string choose_input_format(options::OptionCells& cells) {
  // The name as typed is the one returned, unless a tts search replaces it; the canonical form
  // serves the extension test, that search and the messages.
  std::string input_name = cells.infile;
  const std::string canonical = canonical_path(cells.infile);
  const SplitName split = split_extension(canonical);
  std::string& format = cells.input_format;
  if (format == "tts") {
    find_tts_description(cells, canonical, input_name);
  } else if (format != "?") {
    // A notation forced by flag wins over whatever extension the name has.
    cells.data_module_net = false;
  } else if (split.extension == "tts") {
    find_tts_description(cells, canonical, input_name);
    // The cell keeps "tts" although the file to open is the description found beside it.
    format = "tts";
  } else if (split.extension && is_among(input_format_names, *split.extension)) {
    format = *split.extension;
    cells.data_module_net = false;
  } else {
    refuse("unknown format for input file: " + canonical);
  }
  return input_name;
}

// Inode numbers repeat across file systems, so the device is part of the identity.
struct FileIdentity {
  dev_t device;
  ino_t inode;
};

std::optional<FileIdentity> file_identity(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

// A name that does not exist yet, such as an output file still to be created, has neither a full
// path nor an identity and so equals no other name.
bool same_file(const std::string& a, const std::string& b) {
  const auto path_a = full_path(a);
  const auto path_b = full_path(b);
  if (path_a && path_b && *path_a == *path_b) return true;
  // A second hard link has another path but the same inode.
  const auto id_a = file_identity(a);
  const auto id_b = file_identity(b);
  return id_a && id_b && id_a->device == id_b->device && id_a->inode == id_b->inode;
}

// A writing role must not name the input file, nor the data module that a
// time transition system loads from beside it.
void check_input_reuse(const options::OptionCells& cells, const std::string& role_name,
                       std::string_view message) {
  // An empty input name stands for standard input, which no role can name.
  if (cells.input_file_name.empty() || role_name.empty()) return;
  bool reused = same_file(cells.input_file_name, role_name);
  if (!reused && cells.data_module_net)
    reused = same_file(data_module_path(cells.input_file_name), role_name);
  if (reused) refuse(role_name + std::string(message));
}

void open_writing_role(stream_roles::WritingRole role, const std::string& name) {
  if (!stream_roles::open_writing(role, name)) refuse_unopenable(name);
}

void open_input(options::OptionCells& cells) {
  if (cells.infile.empty()) {
    // The description is searched beside a named file, and standard input has no name to start
    // from.
    if (cells.input_format == "tts") refuse("can't read tts descriptions on standard input");
    if (cells.input_format == "?") cells.input_format = "tpn";
    cells.data_module_net = false;
    return;
  }
  const std::string input_name = choose_input_format(cells);
  if (!can_open_for_reading(input_name) || !stream_roles::open_input(input_name))
    refuse_unopenable(input_name);
  // Stored only once the input is open. For a tts input this is the description's name, and the
  // data module path is derived from it.
  cells.input_file_name = input_name;
}

}  // namespace

// For example "a/./b//../c" becomes "a/c".
std::string canonical_path(std::string_view name) {
  const bool absolute = !name.empty() && name.front() == '/';
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // The bound is inclusive: after a trailing "/" one last empty component is read and dropped.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    if (component.empty() || component == ".") {
      // dropped
    } else if (component == "..") {
      // A ".." cancels the component before it, but not another kept "..". With nothing to cancel
      // it stays in a relative name and vanishes at the root: "../../x" is unchanged, "/../x"
      // becomes "/x".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(component);
      }
    } else {
      kept.push_back(component);
    }
    start = end + 1;
  }
  if (kept.empty()) return absolute ? "/" : ".";
  std::string result;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (absolute || i > 0) result += '/';
    result += kept[i];
  }
  return result;
}

// "a.b.net" gives "a.b" and "net", while "v1.2/net", ".net" and "net." have no extension.
SplitName split_extension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t component_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < component_start || dot == component_start ||
      dot + 1 == name.size())
    return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::optional<std::string> full_path(const std::string& name) {
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

std::string data_module_path(std::string_view input_name) { return modules::data_module_path(input_name); }

void finish_command_line(options::OptionCells& cells) {
  open_input(cells);

  // Noted even when a flag has already chosen the kind, because the "-Vq" check at the end looks
  // at the file name.
  bool lts_output_file = false;
  if (!cells.outfile.empty()) {
    const SplitName split = split_extension(cells.outfile);
    lts_output_file = split.extension && is_among(lts_format_names, *split.extension);
    // A kind chosen by flag is kept. Otherwise "out.aut" selects aut, and "out.txt" falls back to
    // verbose.
    if (cells.output_kind == options::OutputKind::unset) {
      cells.output_kind = options::OutputKind::verbose;
      if (lts_output_file) {
        const std::string& extension = *split.extension;
        for (const options::OutputKind kind :
             {options::OutputKind::aut, options::OutputKind::bcg, options::OutputKind::ktz,
              options::OutputKind::mec, options::OutputKind::alt})
          if (options::output_kind_name(kind) == extension) cells.output_kind = kind;
      }
    }
    check_input_reuse(cells, cells.outfile, " used both as an input and output file");
    open_writing_role(stream_roles::WritingRole::output, cells.outfile);
    cells.output_file_name = cells.outfile;
  } else if (cells.output_kind == options::OutputKind::unset) {
    cells.output_kind = options::OutputKind::verbose;
  }

  if (!cells.digestfile.empty()) {
    check_input_reuse(cells, cells.digestfile, " used both as an input and digest file");
    open_writing_role(stream_roles::WritingRole::digest, cells.digestfile);
    cells.digest_file_name = cells.digestfile;
  }

  if (!cells.errorfile.empty()) {
    check_input_reuse(cells, cells.errorfile, " used both as an input and error file");
    open_writing_role(stream_roles::WritingRole::error, cells.errorfile);
  }

  if (cells.mode_flag == "-Vq" && lts_output_file) refuse("mode -Vq requires verbose output");
}

}  // namespace vesk::cli
