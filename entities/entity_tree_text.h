#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "entities/entity_tree_fill.h"
#include "entities/text_parts.h"

namespace vantor::entities {

// The viewer's tree of the entity text file at path as text: one item a line, two more spaces of
// indent per level, in the viewer's order. Each entity's lines go into its classname's text as
// the file is read; only the labels are sorted at the end, so no tree is stored. The text goes
// to write in a few large pieces, once the whole file has been read. A file of partsFrom bytes or
// more is read in parts at once, cut after "}" lines, with the text of one reading.
TreeFillResult RenderEntityTree(const std::string& path,
                                const std::function<void(std::string_view)>& write,
                                std::int64_t partsFrom = kReadInPartsFrom);
TreeFillResult RenderEntityTree(fileio::ByteSource& source,
                                const std::function<void(std::string_view)>& write);

}  // namespace vantor::entities
