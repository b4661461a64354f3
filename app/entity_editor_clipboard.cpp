// Entities copied and pasted as text.

#include "app/entity_editor_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>

#include "entities/entity_model.h"
#include "fileio/byte_source.h"
#include "platform/byte_text.h"

namespace vantor::app {

using entities::Pair;
using namespace vantor::platform;

// Joins the text of each chosen entity into one string. selectedEntities returns ascending places,
// so the copy follows the file's order, whatever order the rows were clicked in.
void EntityEditorPanel::copyEntities() {
    const std::vector<std::int64_t> selected = selectedEntities();
    if (!editing() || selected.empty()) {
        setStatus(QStringLiteral("Choose the entities to copy first."));
        return;
    }
    std::string text;
    for (const std::int64_t e : selected) {
        text += edits()->textOf(static_cast<std::size_t>(e));
    }
    // toDisplay here and fromDisplay in pasteEntities are the two halves of one conversion;
    // changing one alone would alter the bytes that a copy and paste carries.
    QGuiApplication::clipboard()->setText(toDisplay(text));
    setStatus(selected.size() == 1
                  ? QStringLiteral("Copied %1 as text.").arg(nameOf(selected.front()))
                  : QStringLiteral("Copied %1 entities as text.").arg(selected.size()));
}

// Nothing reaches the document until the whole clipboard text has passed: it must parse, have no
// unfinished entity at its end and hold at least one entity. Blanks and NUL bytes after the last
// entity are accepted; the length 5 keeps the NUL in the set searched.
void EntityEditorPanel::pasteEntities() {
    if (!editing()) {
        return;
    }
    const std::string text = fromDisplay(QGuiApplication::clipboard()->text());
    fileio::MemorySource source(text);
    entities::EntityText pasted;
    entities::EntityTextError error;
    if (!entities::readEntityText(source, text.size(), pasted, error)) {
        setStatus(error.kind == entities::EntityTextError::Kind::Grammar
                      ? toDisplay("Nothing was pasted: line " + std::to_string(error.line) +
                                  " of the text copied breaks the grammar (" + error.message + ").")
                      : QStringLiteral("Nothing was pasted: the text copied is not entity text."));
        return;
    }
    // An entity the text ends inside is not whole: nothing of it is taken.
    if (pasted.tail().find_first_not_of(std::string_view(" \t\r\n\0", 5)) != std::string::npos) {
        setStatus(QStringLiteral("Nothing was pasted: the text copied ends inside an entity."));
        return;
    }
    // The pairs are copied into strings of their own, because the document takes them over and the
    // parsed text ends with this method.
    std::vector<std::vector<Pair>> added;
    for (const entities::EntityText::Entity& entity : pasted.entities()) {
        std::vector<Pair>& pairs = added.emplace_back();
        for (const entities::KeyValue& kv : pasted.pairsOf(entity)) {
            pairs.push_back({std::string(kv.key), std::string(kv.value)});
        }
    }
    if (added.empty()) {
        setStatus(QStringLiteral("Nothing was pasted: the text copied holds no entity."));
        return;
    }
    // One name serves the undo step and the status: three entities give "Paste 3 entities", then
    // the same with a full stop.
    const QString step = added.size() == 1 ? QStringLiteral("Paste 1 entity")
                                           : QStringLiteral("Paste %1 entities").arg(added.size());
    m_document.addEntities(std::move(added), step);
    setStatus(step + QStringLiteral("."));
}

}  // namespace vantor::app
