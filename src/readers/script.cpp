/*
 * Runs a net script as a stack machine. The loop in run() takes lines from the innermost open
 * file, and execute_script_line picks a notation parser or a script_ method by the first word. Two
 * stacks carry the state: files_, with the script itself at the bottom, and context_.nets, whose
 * nets the instructions push, relabel or compose. An include merely pushes a file, so the same
 * loop reads its lines to the end before the including file resumes. Errors found by the script_
 * methods are written to context_.err and leave by throwing Bye.
 */
#include "readers/script.hpp"

#include <cstring>
#include <filesystem>
#include <ios>
#include <istream>
#include <limits>
#include <ostream>

#include "net/failures.hpp"
#include "net/names.hpp"
#include "readers/combine.hpp"
#include "readers/line_diagnostics.hpp"
#include "readers/ndr_notation.hpp"
#include "readers/net_notation.hpp"
#include "readers/notations.hpp"
#include "readers/tokens.hpp"

namespace vesk::readers {

namespace {

// Includes may nest, even recursively, but not without bound: a file that
// sources itself is refused at this depth instead of exhausting the process.
constexpr std::size_t max_include_depth = 64;

// One line with its line feed (the last line of a file may lack it); false
// at the end of the input. A failing read raises ReadFailure.
bool read_script_line(std::istream& input, std::string& line) {
  // getline leaves the string untouched when the stream is already at its end, so without this the
  // previous line would survive.
  line.clear();
  if (!std::getline(input, line)) {
    if (input.bad()) throw ReadFailure{};
    return false;
  }
  // getline sets eof only when the line ended without a line feed: "a\nb" yields "a\n", then "b".
  if (!input.eof()) line += '\n';
  return true;
}

// Drops one leading slash and keeps empty components: "/a//b" gives "a", "", "b", and "a/" gives
// "a", "". An empty path has no components. The views point into the caller's text.
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> components;
  if (path.empty()) return components;
  if (path.front() == '/') path.remove_prefix(1);
  while (true) {
    const std::size_t slash = path.find('/');
    components.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return components;
}

std::string_view file_name_token(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  return text.substr(0, end);
}

}  // namespace

std::string_view script_file_extension(std::string_view token) {
  const std::size_t slash = token.rfind('/');
  // Searching the last component alone keeps a dot in a directory name from counting: "v1.2/net"
  // has no extension.
  const std::string_view component = slash == std::string_view::npos ? token : token.substr(slash + 1);
  const std::size_t dot = component.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == component.size()) return {};
  return component.substr(dot + 1);
}

std::string resolve_included_path(std::string_view including_file, std::string_view token) {
  if (!token.empty() && token.front() == '/') return std::string(token);
  std::vector<std::string_view> components = split_path(including_file);
  if (!components.empty()) components.pop_back();
  // A doubled slash before the file name leaves an empty last component; dropping it makes
  // "dir//a.tpn" with "b.net" give "dir/b.net", as "dir/a.tpn" does.
  if (!components.empty() && components.back().empty()) components.pop_back();
  for (const std::string_view component : split_path(token)) components.push_back(component);
  // Puts back the leading slash that split_path dropped: "/a.tpn" with "b.net" gives "/b.net".
  std::string path = !including_file.empty() && including_file.front() == '/' ? "/" : "";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) path += '/';
    path += components[i];
  }
  return path;
}

ScriptInterpreter::ScriptInterpreter(std::istream& input, const std::string& input_name,
                                     ReadingContext& context)
    : context_(context) {
  // The null owner marks a stream that belongs to the caller, which must keep it alive until run()
  // ends.
  files_.push_back(ScriptFile{nullptr, &input, input_name, 1});
}

ParsedNet ScriptInterpreter::run() {
  std::string line;
  while (true) {
    // Taken afresh each round, because the line just executed may have pushed a file.
    const std::size_t current = files_.size() - 1;
    if (!read_included_line(current, line)) {
      if (current == 0) break;
      files_.pop_back();
      continue;
    }
    const std::string_view text = skip_blanks(line);
    // Blank lines and "#" lines are not executed but still count, so reported line numbers match
    // the file.
    if (!text.empty() && text.front() != '#') execute_script_line(files_[current].line_counter, text);
    ++files_[current].line_counter;
  }
  if (context_.nets.empty()) throw InternalError("net stack emptied by a script, please report it");
  // Nets below the top stay on the context's stack.
  ParsedNet result = std::move(context_.nets.back());
  context_.nets.pop_back();
  return result;
}

bool ScriptInterpreter::read_included_line(std::size_t current, std::string& line) {
  // The run's input is named by the top level; an included file here.
  if (current == 0) return read_script_line(*files_[0].input, line);
  // Included streams have badbit in their exception mask, so a failed read can arrive as a stream
  // exception as well as a ReadFailure. Both handlers end in a call that does not return, hence no
  // return value after them.
  try {
    return read_script_line(*files_[current].input, line);
  } catch (const std::ios_base::failure& failure) {
    report_read_failure(files_[current].name, failure.code().value());
  } catch (const ReadFailure& failure) {
    report_read_failure(files_[current].name, failure.error_number);
  }
}

void ScriptInterpreter::report_read_failure(const std::string& name, int error_number) {
  context_.err << "cannot read " << name;
  if (error_number != 0) context_.err << ": " << std::strerror(error_number);
  context_.err << '\n';
  context_.err.flush();
  throw Bye{};
}

void ScriptInterpreter::execute_script_line(std::int32_t number, std::string_view line) {
  const auto word = read_name(line);
  // The lines below dereference word, so they rely on this report not returning.
  if (!word) report_ill_formed_line(number, line, context_.err);
  const LineInput input{number, word->rest, context_.err};
  const std::string& keyword = word->name;
  // Keywords are compared as whole words, so "t" and "tr" cannot be confused and the order of the
  // tests does not matter.
  if (keyword == "tr") return parse_transition_line(input, context_);
  if (keyword == "lb") return parse_label_line(input, context_);
  if (keyword == "t") return parse_ndr_transition_line(input, context_);
  if (keyword == "e") return parse_ndr_edge_line(input, context_);
  if (keyword == "h") return parse_net_name_line(input, context_);
  if (keyword == "dup") return script_dup(input.text);
  if (keyword == "ren") return script_ren(number, input.text);
  if (keyword == "sync") return script_compose(Composition::Sync, input.text);
  if (keyword == "source") return script_include(input.text, false);
  if (keyword == "chain") return script_compose(Composition::Chain, input.text);
  if (keyword == "merge") return script_compose(Composition::Merge, input.text);
  if (keyword == "load") return script_include(input.text, true);
  if (keyword == "new") return script_new(input.text);
  if (keyword == "j") return parse_ndr_j_line(input, context_);
  if (keyword == "p") return parse_ndr_place_line(input, context_);
  if (keyword == "pr") return parse_priority_line(input, context_);
  if (keyword == "pl") return parse_place_line(input, context_);
  if (keyword == "net") return parse_net_name_line(input, context_);
  report_ill_formed_line(number, line, context_.err);
}

void ScriptInterpreter::report_script_error(std::string_view message) {
  // The innermost file is the one whose line is being executed. An include that fails before its
  // push is therefore reported at the including line; the file name is added only when an included
  // file is open.
  const ScriptFile& file = files_.back();
  context_.err << message << ", line " << file.line_counter;
  if (files_.size() > 1) context_.err << ", in file " << file.name;
  context_.err << '\n';
  context_.err.flush();
  throw Bye{};
}

void ScriptInterpreter::script_include(std::string_view rest, bool push_net) {
  rest = skip_blanks(rest);
  if (rest.empty()) {
    report_script_error(push_net ? "missing filename in load instruction"
                                 : "missing filename in source instruction");
  }
  const std::string_view token = file_name_token(rest);
  // A load gives the new file an empty net to work on; a source leaves the current top in place,
  // so the file's lines continue that net.
  if (push_net) context_.nets.emplace_back();
  const std::string_view extension = script_file_extension(token);
  // The extension is only checked, with case mattering. It does not select a parser: lines of all
  // three kinds go through execute_script_line.
  if (extension != "net" && extension != "ndr" && extension != "tpn") {
    report_script_error("unknown file format " + std::string(extension));
  }
  // Must precede the push, while files_.back() is still the including file.
  std::string path = resolve_included_path(files_.back().name, token);
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  // A directory opens like a file but reads like an empty one.
  std::error_code ignored;
  // files_ counts the script too, so 64 includes may be open above it and the next is refused. The
  // error_code overload keeps is_directory from throwing on a path it cannot examine.
  if (files_.size() > max_include_depth || !file->is_open() || std::filesystem::is_directory(path, ignored)) {
    report_script_error("cannot open sourced file: " + path);
  }
  // Limited to badbit because reaching the end sets eofbit and failbit, which read_script_line
  // must see as a plain false.
  file->exceptions(std::ios::badbit);
  // Taken before the move empties file. The stream stays at its heap address when files_
  // reallocates, so the pointer remains valid.
  std::istream* input = file.get();
  files_.push_back(ScriptFile{std::move(file), input, std::move(path), 1});
}

void ScriptInterpreter::script_new(std::string_view rest) {
  if (!is_blank_text(rest)) report_script_error("garbage found after new instruction");
  context_.nets.emplace_back();
}

void ScriptInterpreter::script_dup(std::string_view rest) {
  if (!is_blank_text(rest)) report_script_error("garbage found after dup instruction");
  if (context_.nets.empty()) report_script_error("cannot dup with empty stack");
  // A reference into the stack: the duplicate is finished before the push, which could invalidate
  // it.
  const ParsedNet& top = context_.nets.back();
  ParsedNet duplicate{duplicate_name_dictionary(top.names), top.name};
  context_.nets.push_back(std::move(duplicate));
}

void ScriptInterpreter::script_ren(std::int32_t number, std::string_view rest) {
  // Kept whole for the messages, since text shrinks as pairs are read.
  const std::string_view arguments = rest;
  std::vector<LabelRenaming> renamings;  // the last written first
  std::string_view text = rest;
  while (!text.empty()) {
    std::string new_label;
    // A pair is written new/old: "a/b" relabels b to a. A pair starting with the slash, as in
    // "/c", leaves the new label empty.
    if (text.front() != '/') {
      auto name = read_name(text);
      if (!name || name->rest.empty() || name->rest.front() != '/') {
        warn_bad_line(number, arguments, context_.err);
      }
      new_label = std::move(name->name);
      text = name->rest;
    }
    auto old_label = read_name(skip_blanks(text.substr(1)));
    if (!old_label) warn_bad_line(number, arguments, context_.err);
    renamings.insert(renamings.begin(), LabelRenaming{std::move(old_label->name), std::move(new_label)});
    text = old_label->rest;
  }
  if (context_.nets.empty()) warn_bad_line(number, arguments, context_.err);
  rename_labels(context_.nets.back(), renamings);
}

// Replaces the top n nets by their composition, working from the top down. With a below b, "sync
// 2" takes b first as "b.2", then puts a in front, and pushes "(a.1 | b.2)". The suffix is the
// net's position counted from the deepest one taken, and is also passed to the fusion.
void ScriptInterpreter::script_compose(Composition kind, std::string_view rest) {
  const std::string_view keyword = kind == Composition::Sync    ? "sync"
                                   : kind == Composition::Merge ? "merge"
                                                                : "chain";
  // Without an argument just the top net is taken, and it is still suffixed and wrapped: a becomes
  // "(a.1)".
  std::int64_t count = 1;
  if (!is_blank_text(rest)) {
    const IntegerScanResult scan = scan_integer_token(rest);
    if (scan.status == IntegerScan::Absent)
      report_script_error("missing " + std::string(keyword) + " integer arg");
    if (!scan.rest.empty())
      report_script_error("garbage found after " + std::string(keyword) + " instruction");
    // An argument beyond the 32-bit range can only be too large a stack
    // request, or a negative one that removes nothing.
    count = scan.status == IntegerScan::Value ? scan.value
            : rest.front() == '-'             ? 0
                                              : std::numeric_limits<std::int64_t>::max();
  }
  NetStack& nets = context_.nets;
  if (count > static_cast<std::int64_t>(nets.size())) {
    report_script_error(kind == Composition::Sync ? "stack too small to sync" : "stack too small to merge");
  }
  // A zero or negative count removes nothing; an empty net named "()" is then pushed.
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  // removed[0] is the former top (index n), removed[n-1] the deepest (index 1).
  std::vector<ParsedNet> removed;
  removed.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    removed.push_back(std::move(nets.back()));
    nets.pop_back();
  }

  const std::string_view separator = kind == Composition::Sync    ? " | "
                                     : kind == Composition::Merge ? " "
                                                                  : " ; ";
  ParsedNet composed;
  PartnerCache cache;
  std::vector<FusionRecord> records;
  for (std::size_t i = 0; i < n; ++i) {
    const ParsedNet& source = removed[i];
    const std::string suffix = "." + std::to_string(n - i);
    std::string name = source.name + suffix;
    if (!composed.name.empty()) name += std::string(separator) + composed.name;
    composed.name = std::move(name);
    // Emptied for each source, so entries found for one net are not applied to the next.
    cache.clear();
    if (kind == Composition::Chain) {
      // A chain fuses places, so each source is first copied with its arcs on the places. The
      // composed net keeps that form until the loop ends and is converted back before the push.
      ParsedNet place_sided;
      place_sided.name = source.name;
      copy_net_arcs_on_places(source, place_sided, context_.err);
      fuse_places_by_label(place_sided, suffix, composed, cache, context_.err);
    } else {
      records.clear();
      fuse_transitions_by_label(source, suffix, composed, kind == Composition::Merge, cache, records,
                                context_.err);
      // Handles this source's records only, and is skipped while the priority flag is 0.
      if (context_.priority_flag != 0) rename_in_transitions(composed, records, context_.err);
    }
  }
  composed.name = "(" + composed.name + ")";
  if (kind == Composition::Chain) {
    ParsedNet transition_sided;
    transition_sided.name = composed.name;
    copy_net_arcs_on_transitions(composed, transition_sided, context_.err);
    nets.push_back(std::move(transition_sided));
  } else {
    nets.push_back(std::move(composed));
  }
}

ParsedNet read_tpn_script(std::istream& input, const std::string& input_name, ReadingContext& context) {
  return ScriptInterpreter(input, input_name, context).run();
}

}  // namespace vesk::readers
