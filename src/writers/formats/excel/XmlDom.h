// A small in-memory XML tree for the package parts a workbook edit rewrites
// (workbook.xml, relationship parts, [Content_Types].xml, docProps/app.xml).
// Those parts are small; sheets are never loaded this way.
//
// Namespaces are not resolved: names keep their prefixes as written, and
// LocalName() drops the prefix, so a part written with unusual prefixes
// comes back out with the same ones. Comments and processing instructions
// survive a round trip; document type declarations are refused (package
// parts may not carry one, and refusing them shuts out entity expansion).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rowspill {

struct TXmlNode {
  enum TKind { kElement, kText, kComment, kInstruction };

  TKind Kind = kElement;
  std::string Name;  // element name as written; instruction target
  std::vector<std::pair<std::string, std::string>> Attrs;
  std::string Text;  // text, comment or instruction data
  std::vector<std::unique_ptr<TXmlNode>> Children;

  std::string_view LocalName() const;
  // Attribute by name as written, or by local name when `local` is set.
  const std::string* Attr(std::string_view name, bool local = false) const;
  void SetAttr(const std::string& name, const std::string& value);
  void RemoveAttr(std::string_view name);
  // First child element with that local name, or null.
  TXmlNode* Child(std::string_view localName) const;
  std::vector<TXmlNode*> Elements(std::string_view localName) const;
  // A new child element (same prefix as this node) appended at the end.
  TXmlNode& AddElement(std::string_view localName);
  // Removes every child element for which pred is true.
  template <class Pred>
  void RemoveElements(Pred pred) {
    std::erase_if(Children, [&](const std::unique_ptr<TXmlNode>& c) { return c->Kind == kElement && pred(*c); });
  }
  std::string Prefix() const;
};

struct TXmlDocument {
  std::string Standalone;  // "yes", "no" or empty when not declared
  std::vector<std::unique_ptr<TXmlNode>> Prolog;  // comments/instructions before the root
  std::unique_ptr<TXmlNode> Root;
};

// Raises EWorkbookError "<what> is not well-formed XML: <reason>".
TXmlDocument ParseXml(std::string_view bytes, const std::string& what);
std::string SerializeXml(const TXmlDocument& doc);
// Appends text escaped for element content (attr false) or a double-quoted
// attribute value (attr true).
void AppendXmlEscaped(std::string& out, std::string_view text, bool attr);

}  // namespace rowspill
