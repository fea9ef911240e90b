/*
 * Chooses the property sections of a .ktz file from the net, the settings and the outcome, and
 * writes the header that declares them. The layout is computed first and then drives the header,
 * which walks the same section lists twice, once for the sizes and once for the names and flags.
 * The state and edge totals stand near the front, so both must be known before the header is
 * written.
 */
#include "lts/ktz_writer.hpp"

#include <cstdio>

#include "net/names.hpp"
#include "options/option_cells.hpp"
#include "report/net_view.hpp"

namespace vesk::lts {

KtzLayout ktz_layout(const Net& net, const ResolvedPropertyEncodings& encodings, const LtsSettings& settings,
                     const ExplorationOutcome& outcome, std::int64_t state_count, bool single_label_edges) {
  KtzLayout layout;
  // The components exist only for a complete graph; the limit's partial
  // graph tells the states it did not finish.
  const bool scc = settings.liveness && outcome.is_completed();
  const bool div = encodings.wait_props;
  const bool sub = outcome.kind == OutcomeKind::limit;
  KtzSection kinds{"L", {}, {}, state_count};
  // A kind's column is its position among the kinds that are on: without scc, div gets 0 and sub
  // gets 1. A kind that is off leaves its column in the layout untouched.
  auto list = [&](bool on, const char* name, std::int32_t& column) {
    if (!on) return;
    column = static_cast<std::int32_t>(kinds.names.size());
    kinds.names.emplace_back(name);
  };
  list(scc, "scc", layout.scc_column);
  list(div, "div", layout.div_column);
  list(sub, "sub", layout.sub_column);
  if (!kinds.names.empty()) {
    layout.has_kinds = true;
    layout.state_sections.push_back(std::move(kinds));
  }

  if (encodings.state_encoding > 0) {
    const LtsNames names(net, encodings.labelled_states, encodings.labelled_transitions);
    if (names.state_columns() > 0) {
      // Coverability makes 2 the implied value in write_ktz_set instead of 1, and a data module
      // makes explicit values zigzag, since observables may be negative.
      KtzSection s{"S", {settings.coverability, net.data_module != nullptr}, {}, 0};
      s.names.assign(names.state_names().begin(), names.state_names().end());
      // Outside the marking modes the section's size is 0, as readers have
      // always found it.
      s.size = settings.marking_mode ? state_count : 0;
      layout.state_sections.push_back(std::move(s));
      layout.state_properties = true;
    }
  }

  if (encodings.transition_encoding > 0) {
    KtzSection e{"E", {}, {}, 0};
    if (encodings.labelled_transitions) {
      e.names = net.transition_labels.strings;
    } else {
      e.names = net.transition_names;
    }
    if (!e.names.empty()) {
      // The size follows the transitions, not the names: five transitions sharing two labels give
      // two names and size 5.
      const auto transitions = static_cast<std::int64_t>(report::transition_count(net));
      if (settings.covering_steps) {
        e.size = 0;
      } else if (encodings.labelled_transitions) {
        e.size = transitions;
      } else {
        e.size = transitions + (settings.essential_f ? 1 : 0);
      }
      layout.edge_sections.push_back(std::move(e));
      layout.edge_labels = true;
    }
  }

  layout.number_markings = settings.marking_mode ? encodings.labelled_states : true;
  // False only for plain transition names on single-label edges, where the column alone tells one
  // label from another.
  layout.number_labels = settings.covering_steps || encodings.labelled_transitions || !single_label_edges;
  layout.record_encoding = settings.record_encoding;
  layout.net_name = unquote_name(net.net_name);
  return layout;
}

std::string ktz_creation_comment(std::time_t now) {
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t{};
  localtime_r(&now, &t);
  char date[64];
  // The fixed tables keep the day and month names English in any locale. The time is local and
  // changes between runs, so two files of the same graph can differ here.
  std::snprintf(date, sizeof date, "%s %s %02d %02d:%02d:%02d %d", days[t.tm_wday % 7], months[t.tm_mon % 12],
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
  std::string comment = "Created ";
  comment += date;
  comment += " by VESK version ";
  comment += options::version_number;
  return comment;
}

namespace {

void write_section(KtzBytes& out, const KtzSection& section) {
  out.string(section.name);
  // Bit 0 is offset_values and bit 1 signed_values, so a section with both writes 3.
  out.varint((section.flags.offset_values ? 1u : 0u) + (section.flags.signed_values ? 2u : 0u));
  out.varint(section.names.size());
  for (const std::string& name : section.names) out.string(name);
}

}  // namespace

void write_ktz_header(KtzOutput& out, const KtzLayout& layout, std::int64_t state_count,
                      std::int64_t edge_count) {
  KtzBytes& bytes = out.bytes();
  // The signature has no length in front, unlike the strings further down.
  bytes.text("KTS0011");
  bytes.int64(state_count);
  bytes.int64(edge_count);
  bytes.int32(static_cast<std::int32_t>(layout.state_sections.size()));
  for (const KtzSection& s : layout.state_sections) bytes.int64(s.size);
  bytes.int32(static_cast<std::int32_t>(layout.edge_sections.size()));
  for (const KtzSection& s : layout.edge_sections) bytes.int64(s.size);
  bytes.string(ktz_creation_comment(std::time(nullptr)));
  // A negative encoding already fails here, while one above 5 passes and is left to
  // KtzRecordEncoder::write to refuse.
  bytes.count(layout.record_encoding);
  bytes.string(layout.net_name);
  bytes.varint(layout.state_sections.size());
  for (const KtzSection& s : layout.state_sections) write_section(bytes, s);
  bytes.varint(layout.edge_sections.size());
  for (const KtzSection& s : layout.edge_sections) write_section(bytes, s);
  // A header below the block size stays in the buffer and goes to zlib together with the records
  // that follow.
  out.written();
}

}  // namespace vesk::lts
