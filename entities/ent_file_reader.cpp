#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "entities/definitions_reader.h"

// An .ent file is XML:
//
//   <classes>
//   <list name="style"><item name="Normal" value="0"/><item name="Flicker" value="1"/></list>
//   <point name="light" color="0 1 0" box="-8 -8 -8 8 8 8">Description
//     <integer key="light" name="Brightness" value="300">how bright</integer>
//     <style key="style" name="Style"/>
//     <targetname key="targetname" name="Name"/>
//     <flag key="START_OFF" name="Start off" bit="0"/>
//   </point>
//   <group name="func_door" color="0 .5 .8">...</group>
//   </classes>
//
// A point is a point class, a group a brush class; a key's element is named for its type, or
// for a list whose items are the key's choices.

namespace vantor::entities {

namespace {

// Faults of one file are few; a broken file makes the parser repeat itself.
constexpr std::size_t kMaxParserFaults = 20;

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

std::string_view nameOf(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

int lineOf(const xmlNode* node) {
    const long line = xmlGetLineNo(node);
    return line > 0 ? static_cast<int>(line) : 1;
}

// Where the parser's messages go while it reads one file.
struct ParserFaults {
    const std::string* file;
    std::vector<DefinitionsFault>* faults;
    std::size_t count = 0;
};

// A template, so that it fits the handler's type whether the library's version passes the error
// as const or not.
template <typename Error>
void parserError(void* data, Error* error) {
    auto* context = static_cast<xmlParserCtxt*>(data);
    auto* sink = static_cast<ParserFaults*>(context->_private);
    if (sink == nullptr || error == nullptr || error->level < XML_ERR_ERROR ||
        ++sink->count > kMaxParserFaults) {
        return;
    }
    std::string message = error->message != nullptr ? error->message : "the XML is broken";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    sink->faults->push_back({*sink->file, error->line > 0 ? error->line : 1,
                             "the XML cannot be read here: " + message});
}

class EntReader {
public:
    EntReader(const std::string& file, EntityDefinitions& definitions,
              std::vector<DefinitionsFault>& faults)
        : m_fileName(file),
          m_file(definitions.keep(std::string_view(file))),
          m_definitions(definitions),
          m_faults(faults) {}

    void read(const xmlNode* root) {
        if (root == nullptr) {
            fault(1, "the file holds no XML element");
            return;
        }
        if (nameOf(root) != "classes") {
            fault(lineOf(root),
                  "the first element should be <classes>, not <" + std::string(nameOf(root)) + ">");
            return;
        }
        // Lists first: a key may use one that stands after its class.
        for (const xmlNode* node = root->children; node != nullptr; node = node->next) {
            if (node->type == XML_ELEMENT_NODE && nameOf(node) == "list") {
                list(node);
            }
        }
        for (const xmlNode* node = root->children; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) {
                continue;
            }
            const std::string_view name = nameOf(node);
            if (name == "point" || name == "group") {
                klass(node, name == "point" ? ClassKind::Point : ClassKind::Solid);
            } else if (name != "list") {
                fault(lineOf(node), "<" + std::string(name) + "> is no class; it is skipped");
            }
        }
    }

private:
    void fault(int line, std::string message) {
        m_faults.push_back({m_fileName, line, std::move(message)});
    }

    // The attribute's value, kept by the definitions; nothing when it is missing.
    std::optional<std::string_view> attribute(const xmlNode* node, const char* name) {
        const std::unique_ptr<xmlChar, XmlFree> value(
            xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
        if (!value) {
            return std::nullopt;
        }
        const std::string_view text = reinterpret_cast<const char*>(value.get());
        return text.empty() ? std::string_view() : m_definitions.keep(std::string(text));
    }

    // The element's own text, its ends trimmed, kept by the definitions.
    std::string_view textOf(const xmlNode* node) {
        const std::unique_ptr<xmlChar, XmlFree> content(xmlNodeGetContent(node));
        if (!content) {
            return {};
        }
        std::string_view text = reinterpret_cast<const char*>(content.get());
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) {
            return {};
        }
        text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
        return m_definitions.keep(std::string(text));
    }

    void list(const xmlNode* node) {
        const std::optional<std::string_view> name = attribute(node, "name");
        if (!name || name->empty()) {
            fault(lineOf(node), "a <list> without a name is skipped");
            return;
        }
        std::vector<KeyChoice> choices;
        for (const xmlNode* item = node->children; item != nullptr; item = item->next) {
            if (item->type != XML_ELEMENT_NODE || nameOf(item) != "item") {
                continue;
            }
            const std::optional<std::string_view> value = attribute(item, "value");
            if (!value) {
                fault(lineOf(item), "an <item> of list \"" + std::string(*name) +
                                        "\" without a value is skipped");
                continue;
            }
            choices.push_back({*value, attribute(item, "name").value_or(std::string_view())});
        }
        m_lists[std::string(*name)] = m_definitions.keep(choices);
    }

    void klass(const xmlNode* node, ClassKind kind) {
        const std::optional<std::string_view> name = attribute(node, "name");
        if (!name || name->empty()) {
            fault(lineOf(node), "a <" + std::string(nameOf(node)) + "> without a name is skipped");
            return;
        }
        ClassDefinition& definition = m_definition;
        definition.name = *name;
        definition.kind = kind;
        definition.file = m_file;
        definition.line = lineOf(node);
        definition.bases.clear();
        definition.keys.clear();
        m_flags.clear();
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                member(child, *name);
            }
        }
        if (!m_flags.empty()) {
            definition.keys.push_back({"spawnflags",
                                       "flags",
                                       "0",
                                       m_definitions.keep(m_flags),
                                       false,
                                       KeyLink::None,
                                       {}});
        }
        m_definitions.add(definition);
    }

    void member(const xmlNode* node, std::string_view className) {
        const std::string_view element = nameOf(node);
        const std::optional<std::string_view> key = attribute(node, "key");
        if (!key || key->empty()) {
            fault(lineOf(node), "<" + std::string(element) + "> of class \"" +
                                    std::string(className) + "\" names no key; it is skipped");
            return;
        }
        if (element == "flag") {
            const std::optional<std::string_view> bitText = attribute(node, "bit");
            std::uint32_t bit = 0;
            const bool read =
                bitText && !bitText->empty() &&
                std::from_chars(bitText->data(), bitText->data() + bitText->size(), bit).ptr ==
                    bitText->data() + bitText->size();
            if (!read || bit >= 32) {
                fault(lineOf(node), "flag \"" + std::string(*key) + "\" of class \"" +
                                        std::string(className) +
                                        "\" should give its bit as 0 to 31; it is skipped");
                return;
            }
            m_flags.push_back({flagBitValue(bit), *key});
            return;
        }
        KeyDefinition definition;
        definition.name = *key;
        definition.defaultValue = attribute(node, "value").value_or(std::string_view());
        // The element's text says what the key is for; its name attribute is the label.
        definition.description = textOf(node);
        if (definition.description.empty()) {
            definition.description = attribute(node, "name").value_or(std::string_view());
        }
        const auto list = m_lists.find(std::string(element));
        if (list != m_lists.end()) {
            definition.type = "choices";
            definition.choices = list->second;
        } else {
            typeOf(element, definition);
        }
        m_definition.keys.push_back(definition);
    }

    // The element's name as the check knows types.
    void typeOf(std::string_view element, KeyDefinition& definition) {
        if (element == "integer") {
            definition.type = "integer";
        } else if (element == "real" || element == "direction") {
            definition.type = "float";
        } else if (element == "angle") {
            definition.type = "angle";
        } else if (element == "angles" || element == "vector3") {
            definition.type = "vector";
        } else if (element == "color") {
            definition.type = "color1";
        } else if (element == "target") {
            definition.type = "target_destination";
            definition.link = KeyLink::Target;
        } else if (element == "targetname") {
            definition.type = "target_source";
            definition.link = KeyLink::Name;
        } else {
            // string, boolean, model, sound, texture, skin and the like: no rule of their own.
            definition.type = m_definitions.keep(std::string(element));
        }
    }

    const std::string& m_fileName;
    std::string_view m_file;
    EntityDefinitions& m_definitions;
    std::vector<DefinitionsFault>& m_faults;
    ClassDefinition m_definition;
    std::vector<KeyChoice> m_flags;
    std::unordered_map<std::string, std::span<const KeyChoice>> m_lists;
};

}  // namespace

void readEntFile(std::string_view text, const std::string& file, EntityDefinitions& definitions,
                 std::vector<DefinitionsFault>& faults) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        faults.push_back({file, 1, "the file is too large to read as XML"});
        return;
    }
    const std::unique_ptr<xmlParserCtxt, XmlFree> context(xmlNewParserCtxt());
    if (!context) {
        faults.push_back({file, 1, "the XML reader could not start"});
        return;
    }
    ParserFaults sink{&file, &faults};
    context->_private = &sink;
    context->sax->serror = parserError;  // the handler's type picks the template's
    // No network, no external DTD, no entity expanded into the text: a definitions file
    // reaches nothing beyond itself. What a broken file holds before its fault is still read.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                        XML_PARSE_RECOVER | XML_PARSE_BIG_LINES | XML_PARSE_NOCDATA;
    const std::unique_ptr<xmlDoc, XmlFree> doc(xmlCtxtReadMemory(
        context.get(), text.data(), static_cast<int>(text.size()), file.c_str(), nullptr, options));
    context->_private = nullptr;
    EntReader(file, definitions, faults).read(doc ? xmlDocGetRootElement(doc.get()) : nullptr);
}

}  // namespace vantor::entities
