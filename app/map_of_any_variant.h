#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bsp/bsp_layout.h"
#include "bsp/export_entities.h"
#include "bsp/rebuild.h"
#include "report/status_sink.h"

namespace vantor::app {

// A map of any variant the core reads, as the entity editor window takes it: its layout as the
// probe found it, handed to the core's export and rebuild, touching no process-wide value.
struct MapOfAnyVariant {
    bool readable = false;
    std::string message;  // the probe's sentence about the map
    bsp::BspLayout layout;
    // A map inside an archive, unpacked once for the export and the rebuild; null for a file.
    std::shared_ptr<const fileio::InputFile> member;
};

MapOfAnyVariant readMapVariant(const std::string& map);

bsp::ExportOutcome exportEntitiesOf(const MapOfAnyVariant& variant, const std::string& map,
                                    const std::string& entities, StatusSink& status);

bsp::RebuildOutcome rebuildWithEntities(const MapOfAnyVariant& variant, const std::string& map,
                                        const std::string& entities, const std::string& newMap,
                                        StatusSink& status);

}  // namespace vantor::app
