#include "app/map_of_any_variant.h"

#include "bsp/probe.h"

namespace vantor::app {

MapOfAnyVariant readMapVariant(const std::string& map) {
    const bsp::ProbeOutcome outcome = bsp::ClassifyBspFile(map);
    MapOfAnyVariant variant;
    variant.readable = outcome.readable();
    variant.message = outcome.message;
    variant.layout = outcome.layout;
    return variant;
}

bsp::ExportOutcome exportEntitiesOf(const MapOfAnyVariant& variant, const std::string& map,
                                    const std::string& entities, StatusSink& status) {
    return bsp::ExportEntityLump(map, entities, variant.layout, status);
}

bsp::RebuildOutcome rebuildWithEntities(const MapOfAnyVariant& variant, const std::string& map,
                                        const std::string& entities, const std::string& newMap,
                                        StatusSink& status) {
    bsp::RebuildRequest request;
    request.entitiesPath = entities;
    request.bspPath = map;
    request.newBspPath = newMap;
    request.layout = variant.layout;
    return bsp::RebuildBspWithEntities(request, status);
}

}  // namespace vantor::app
