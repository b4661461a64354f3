#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entities/entity_tree_control.h"
#include "fileio/byte_source.h"
#include "fileio/io_error.h"

namespace vantor::entities {

struct TreeFillResult {
    bool opened = false;
    // Set when the file could not be opened, or a read failed part way through it.
    fileio::IoError readError;
    // The reading stopped before the end: at a line the grammar refuses, or the sink took no more.
    bool stopped = false;
    // The line the grammar refused, where the reading stopped; 0 when it stopped at none.
    std::int64_t stoppedAtLine = 0;
    std::int64_t lines = 0;  // lines read

    bool readable() const { return opened && !readError.isSet(); }
};

// Receives the entities of a text as the viewer groups them, in file order.
class EntitySink {
public:
    virtual ~EntitySink() = default;
    // One entity with at least one line: label is the item text of its first classname line
    // (the key matched in any case), empty when it has none; lines are the item texts of its
    // other lines in file order, for the sink to reorder. False when the sink takes no more.
    virtual bool entity(std::string_view label, std::vector<std::string_view>& lines) = 0;
};

// Reads the entity text file at path up to where the validator would stop, and hands each
// entity to sink. The viewer shows nothing when the file cannot be read; the result is for the
// tool.
TreeFillResult ReadEntityTree(const std::string& path, EntitySink& sink);
TreeFillResult ReadEntityTree(fileio::ByteSource& source, EntitySink& sink);

// Fills tree from the entity text file at path: a classname item per label in sorted order, the
// entities numbered under it in file order, each entity's lines sorted under its number.
TreeFillResult FillEntityTree(const std::string& path, EntityTreeControl& tree);
// The same from source; entityItems, when given, receives each entity's item in file order.
TreeFillResult FillEntityTree(fileio::ByteSource& source, EntityTreeControl& tree,
                              std::vector<TreeItem>* entityItems);

// The item texts the tree gives the one entity of text: its label and its other lines in file
// order; false when text holds no entity with lines.
bool EntityItemTexts(std::string_view text, std::string& label, std::vector<std::string>& lines);

}  // namespace vantor::entities
