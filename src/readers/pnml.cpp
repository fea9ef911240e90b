// The PNML reader: the document is fed to expat in reads of at most 64 KiB,
// so memory does not grow with the file; the callbacks declare the
// nodes, and the arcs are resolved once the whole document has been parsed.
#include <expat.h>

#include <istream>
#include <memory>
#include <ostream>

#include "net/failures.hpp"
#include "readers/notations.hpp"
#include "readers/pnml_document.hpp"

namespace vesk::readers {

namespace {

constexpr std::size_t chunk_size = 64 * 1024;

// Exceptions must not cross expat's C frames: the document handler records
// its failures instead of raising them.
void XMLCALL on_start_element(void* user_data, const XML_Char* name, const XML_Char** attributes) {
  static_cast<PnmlDocument*>(user_data)->start_element(name, attributes);
}

void XMLCALL on_end_element(void* user_data, const XML_Char*) {
  static_cast<PnmlDocument*>(user_data)->end_element();
}

void XMLCALL on_character_data(void* user_data, const XML_Char* data, int length) {
  static_cast<PnmlDocument*>(user_data)->character_data(
      std::string_view(data, static_cast<std::size_t>(length)));
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

std::string xml_error_message(XML_Parser parser) {
  const XML_Error code = XML_GetErrorCode(parser);
  if (code == XML_ERROR_NO_MEMORY) return out_of_memory_message(Activity::reading);
  const XML_LChar* text = XML_ErrorString(code);
  std::string context = text != nullptr ? text : "?";
  context += " @";
  context += std::to_string(static_cast<std::int32_t>(XML_GetCurrentLineNumber(parser)));
  context += ':';
  context += std::to_string(static_cast<std::int32_t>(XML_GetCurrentColumnNumber(parser)));
  return pnml_internal_error(context);
}

// Feeds the whole input; a malformed document or a failed read records its
// message as the parse's failure (unless a callback recorded one first).
void feed_document(std::istream& input, XML_Parser parser, PnmlDocument& document) {
  while (!document.stopped()) {
    // Read straight into the parser's own buffer: no copy of each chunk.
    void* buffer = XML_GetBuffer(parser, static_cast<int>(chunk_size));
    if (buffer == nullptr) {
      record_message(document.first_failure(), out_of_memory_message(Activity::reading));
      return;
    }
    bool failed = false;
    try {
      input.read(static_cast<char*>(buffer), chunk_size);
    } catch (const ReadFailure&) {
      failed = true;
    }
    const auto length = static_cast<int>(input.gcount());
    if (failed || input.bad()) {
      record_message(document.first_failure(), pnml_internal_error("?"));
      return;
    }
    const bool final = length == 0;
    if (XML_ParseBuffer(parser, length, final ? 1 : 0) == XML_STATUS_ERROR) {
      if (!document.stopped()) record_message(document.first_failure(), xml_error_message(parser));
      return;
    }
    if (final) return;
  }
}

}  // namespace

ParsedNet read_pnml_file(std::istream& input, const std::string&, ReadingContext& context) {
  if (context.nets.empty()) context.nets.emplace_back();
  ParsedNet& target = context.nets.back();
  PnmlDocument document(target, context.err);
  const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  XML_SetUserData(parser.get(), &document);
  XML_SetStartElementHandler(parser.get(), on_start_element);
  XML_SetEndElementHandler(parser.get(), on_end_element);
  XML_SetCharacterDataHandler(parser.get(), on_character_data);

  feed_document(input, parser.get(), document);
  // A failure that ended the run at once has written its message already.
  if (document.stopped()) throw Bye{};
  if (const FailureCell& failure = document.first_failure()) {
    if (!failure->already_reported) {
      context.err << failure->message << '\n';
      context.err.flush();
    }
    throw Bye{};
  }
  document.resolve_arcs();
  ParsedNet net = std::move(context.nets.back());
  context.nets.pop_back();
  return net;
}

}  // namespace vesk::readers
