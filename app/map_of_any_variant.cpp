#include "app/map_of_any_variant.h"

#include "bsp/probe.h"

namespace vantor::app {

MapOfAnyVariant readMapVariant(const std::string& map) {
    const bsp::ProbeOutcome outcome = bsp::ClassifyBspFile(map);
    MapOfAnyVariant variant;
    variant.readable = outcome.recognised;
    variant.message = outcome.message;
    variant.numLumps = outcome.numLumps;
    variant.entityLumpIndex = outcome.entityLumpIndex;
    return variant;
}

bsp::ExportOutcome exportEntitiesOf(const MapOfAnyVariant& variant, const std::string& map,
                                    const std::string& entities, StatusSink& status) {
    return bsp::ExportEntityLump(map, entities, variant.numLumps, variant.entityLumpIndex, status);
}

bsp::RebuildOutcome rebuildWithEntities(const MapOfAnyVariant& variant, const std::string& map,
                                        const std::string& entities, const std::string& newMap,
                                        StatusSink& status) {
    bsp::RebuildRequest request;
    request.entitiesPath = entities;
    request.bspPath = map;
    request.newBspPath = newMap;
    request.numLumps = variant.numLumps;
    request.entityLumpIndex = variant.entityLumpIndex;
    return bsp::RebuildBspWithEntities(request, status);
}

}  // namespace vantor::app
