/*
 * Builds an in-memory XML tree from a part's bytes through Expat callbacks and writes it back out.
 * ParseXml registers handlers that share one TParseState: OnStart creates an element, attaches it
 * under the element on top of the stack (or makes it the root) and pushes it, OnEnd pops it, and
 * the text, comment and instruction handlers attach to the innermost open element. A document type
 * declaration stops the parse and is refused. SerializeXml writes a fresh declaration, then the
 * prolog nodes, then the root recursively, escaping through AppendXmlEscaped. The name accessors
 * compare local names by dropping everything up to the first colon.
 */
#include "writers/formats/excel/XmlDom.h"


#include "writers/formats/excel/Workbook.h"
#include "writers/formats/excel/ExpatApi.h"

namespace rowspill {

// The view points into Name, so it is valid only while Name is unchanged; "x:sheet" gives "sheet",
// a name without a colon comes back whole.
std::string_view TXmlNode::LocalName() const {
  std::string_view n = Name;
  size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// "r:id" gives "r"; a name without a colon gives an empty string.
std::string TXmlNode::Prefix() const {
  size_t colon = Name.find(':');
  return colon == std::string::npos ? std::string() : Name.substr(0, colon);
}

// Returns the first match in attribute order, as a pointer into Attrs. With local set only the
// stored key loses its prefix, so "r:id" matches a request for "id", but a prefixed name asked for
// never matches.
const std::string* TXmlNode::Attr(std::string_view name, bool local) const {
  for (const auto& [k, v] : Attrs) {
    std::string_view key = k;
    if (local) {
      size_t colon = key.find(':');
      if (colon != std::string_view::npos) key = key.substr(colon + 1);
    }
    if (key == name) return &v;
  }
  return nullptr;
}

// An existing attribute keeps its position, so serialization keeps the original order; only a new
// name is appended. Names compare as written, so "id" and "r:id" are distinct.
void TXmlNode::SetAttr(const std::string& name, const std::string& value) {
  for (auto& [k, v] : Attrs)
    if (k == name) {
      v = value;
      return;
    }
  Attrs.emplace_back(name, value);
}

void TXmlNode::RemoveAttr(std::string_view name) {
  std::erase_if(Attrs, [&](const auto& a) { return a.first == name; });
}

// Text, comment and instruction children are skipped; the prefix of the child is ignored.
TXmlNode* TXmlNode::Child(std::string_view localName) const {
  for (const auto& c : Children)
    if (c->Kind == kElement && c->LocalName() == localName) return c.get();
  return nullptr;
}

// Children hold unique_ptrs, so the returned pointers stay valid while the vector grows, until
// that child itself is removed.
std::vector<TXmlNode*> TXmlNode::Elements(std::string_view localName) const {
  std::vector<TXmlNode*> out;
  for (const auto& c : Children)
    if (c->Kind == kElement && c->LocalName() == localName) out.push_back(c.get());
  return out;
}

// The child borrows this node's prefix: under "x:Relationships", AddElement("Relationship") yields
// "x:Relationship". No namespace declaration is added.
TXmlNode& TXmlNode::AddElement(std::string_view localName) {
  auto node = std::make_unique<TXmlNode>();
  std::string prefix = Prefix();
  node->Name = prefix.empty() ? std::string(localName) : prefix + ":" + std::string(localName);
  Children.push_back(std::move(node));
  return *Children.back();
}

namespace {

// Passed to every callback as Expat user data. Stack lists the open elements, innermost last, as
// non-owning pointers into the tree that Doc owns.
struct TParseState {
  TXmlDocument* Doc;
  std::vector<TXmlNode*> Stack;
  bool Doctype = false;
  XML_Parser Parser;

  // At top level an element becomes the root, while comments and instructions go to the Prolog
  // only before a root exists; top-level text and anything after the root are dropped.
  void Add(std::unique_ptr<TXmlNode> node) {
    if (Stack.empty()) {
      if (node->Kind == TXmlNode::kElement)
        Doc->Root = std::move(node);
      else if (node->Kind != TXmlNode::kText && !Doc->Root)
        Doc->Prolog.push_back(std::move(node));
      return;
    }
    Stack.back()->Children.push_back(std::move(node));
  }
};

// atts is a null-terminated list of name/value pairs, hence the step of two. The raw pointer is
// taken before ownership moves into the tree.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* st = static_cast<TParseState*>(data);
  auto node = std::make_unique<TXmlNode>();
  node->Name = name;
  for (int i = 0; atts[i]; i += 2) node->Attrs.emplace_back(atts[i], atts[i + 1]);
  TXmlNode* raw = node.get();
  st->Add(std::move(node));
  st->Stack.push_back(raw);
}

void XMLCALL OnEnd(void* data, const XML_Char*) { static_cast<TParseState*>(data)->Stack.pop_back(); }

// Expat may split one run of text over several calls, so a run continues the previous text child
// instead of starting a new one; text outside the root is dropped.
void XMLCALL OnText(void* data, const XML_Char* s, int len) {
  auto* st = static_cast<TParseState*>(data);
  if (st->Stack.empty()) return;
  auto& kids = st->Stack.back()->Children;
  if (!kids.empty() && kids.back()->Kind == TXmlNode::kText) {
    kids.back()->Text.append(s, static_cast<size_t>(len));
    return;
  }
  auto node = std::make_unique<TXmlNode>();
  node->Kind = TXmlNode::kText;
  node->Text.assign(s, static_cast<size_t>(len));
  kids.push_back(std::move(node));
}

void XMLCALL OnComment(void* data, const XML_Char* s) {
  auto node = std::make_unique<TXmlNode>();
  node->Kind = TXmlNode::kComment;
  node->Text = s;
  static_cast<TParseState*>(data)->Add(std::move(node));
}

void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text) {
  auto node = std::make_unique<TXmlNode>();
  node->Kind = TXmlNode::kInstruction;
  node->Name = target;
  node->Text = text;
  static_cast<TParseState*>(data)->Add(std::move(node));
}

// Expat reports 1 or 0 for a declared standalone and another value when it is absent; the empty
// string makes SerializeXml omit the attribute.
void XMLCALL OnXmlDecl(void* data, const XML_Char*, const XML_Char*, int standalone) {
  auto* st = static_cast<TParseState*>(data);
  st->Doc->Standalone = standalone == 1 ? "yes" : standalone == 0 ? "no" : "";
}

// The parse is stopped without resuming; ParseXml checks this flag before the parse result, so the
// refusal message wins over the abort error.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto* st = static_cast<TParseState*>(data);
  st->Doctype = true;
  Expat().XML_StopParser(st->Parser, XML_FALSE);
}

// Comment and instruction text is written verbatim, unescaped. An element with no children is
// written self-closing, so "<a></a>" comes back as "<a/>".
void SerializeNode(const TXmlNode& n, std::string& out) {
  switch (n.Kind) {
    case TXmlNode::kText:
      AppendXmlEscaped(out, n.Text, false);
      return;
    case TXmlNode::kComment:
      out += "<!--";
      out += n.Text;
      out += "-->";
      return;
    case TXmlNode::kInstruction:
      out += "<?";
      out += n.Name;
      if (!n.Text.empty()) {
        out += ' ';
        out += n.Text;
      }
      out += "?>";
      return;
    case TXmlNode::kElement:
      break;
  }
  out += '<';
  out += n.Name;
  for (const auto& [k, v] : n.Attrs) {
    out += ' ';
    out += k;
    out += "=\"";
    AppendXmlEscaped(out, v, true);
    out += '"';
  }
  if (n.Children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const auto& c : n.Children) SerializeNode(*c, out);
  out += "</";
  out += n.Name;
  out += '>';
}

}  // namespace

// `what` names the part in every error message. The handlers must be installed before XML_Parse,
// which gets the whole buffer as its final piece.
TXmlDocument ParseXml(std::string_view bytes, const std::string& what) {
  TXmlDocument doc;
  XML_Parser p = Expat().XML_ParserCreate(nullptr);
  if (!p) throw EWorkbookError("Out of memory while reading " + what + ".");
  TParseState st{&doc, {}, false, p};
  Expat().XML_SetUserData(p, &st);
  Expat().XML_SetElementHandler(p, OnStart, OnEnd);
  Expat().XML_SetCharacterDataHandler(p, OnText);
  Expat().XML_SetCommentHandler(p, OnComment);
  Expat().XML_SetProcessingInstructionHandler(p, OnInstruction);
  Expat().XML_SetXmlDeclHandler(p, OnXmlDecl);
  Expat().XML_SetStartDoctypeDeclHandler(p, OnDoctype);
  bool ok = true;
  // Expat takes an int length; parts beyond that are not a workbook's.
  if (bytes.size() > (1u << 30)) {
    Expat().XML_ParserFree(p);
    throw EWorkbookError(what + " is too large.");
  }
  ok = Expat().XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
  // The reason is read before XML_ParserFree, since the error code lives in the parser.
  std::string reason = ok ? std::string() : Expat().XML_ErrorString(Expat().XML_GetErrorCode(p));
  Expat().XML_ParserFree(p);
  if (st.Doctype) throw EWorkbookError(what + " holds a document type declaration, which a workbook part may not.");
  if (!ok) throw EWorkbookError(what + " is not well-formed XML: " + reason + ".");
  // A part holding only comments or instructions parses without error but has no root.
  if (!doc.Root) throw EWorkbookError(what + " holds no XML element.");
  return doc;
}

// The declaration always says version 1.0 and UTF-8, whatever the source declared, followed by
// CRLF. Root must be set, which ParseXml ensures.
std::string SerializeXml(const TXmlDocument& doc) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"";
  if (!doc.Standalone.empty()) out += " standalone=\"" + doc.Standalone + "\"";
  out += "?>\r\n";
  for (const auto& n : doc.Prolog) SerializeNode(*n, out);
  SerializeNode(*doc.Root, out);
  return out;
}

// Inside attributes, quote, newline and tab become character references so a reading parser's
// attribute normalisation does not turn them into spaces; carriage return is escaped everywhere
// because parsers fold CR LF into LF. Single quotes stay, as attribute values are always
// double-quoted.
void AppendXmlEscaped(std::string& out, std::string_view text, bool attr) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attr) out += "&quot;";
        else out += c;
        break;
      case '\r': out += "&#13;"; break;
      case '\n':
        if (attr) out += "&#10;";
        else out += c;
        break;
      case '\t':
        if (attr) out += "&#9;";
        else out += c;
        break;
      default: out += c;
    }
  }
}

}  // namespace rowspill
