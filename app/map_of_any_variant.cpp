/*
 * Carries one probe's result through export and rebuild. The map is read and classified once, and
 * the layout and any unpacked member are kept in the variant, which the two later calls use in
 * place of probing again. The map path passed to them should be the one the variant was read from.
 */
#include "app/map_of_any_variant.h"

#include "app/map_member.h"
#include "bsp/probe.h"

namespace vantor::app {

MapOfAnyVariant readMapVariant(const std::string& map) {
    MapOfAnyVariant variant;
    MapMember member = unpackMapMember(map);
    if (!member.failure.empty()) {
        variant.message = member.failure;
        return variant;
    }
    if (member.file) {
        // Shared ownership lets copies of the variant use one unpacked map without copying its
        // bytes.
        variant.member = std::make_shared<const fileio::InputFile>(std::move(*member.file));
    }
    const bsp::ProbeOutcome outcome =
        variant.member ? bsp::ClassifyBspFile(*variant.member) : bsp::ClassifyBspFile(map);
    variant.readable = outcome.readable();
    variant.message = outcome.message;
    variant.layout = outcome.layout;
    return variant;
}

bsp::ExportOutcome exportEntitiesOf(const MapOfAnyVariant& variant, const std::string& map,
                                    const std::string& entities, StatusSink& status) {
    return variant.member ? bsp::ExportEntityLump(*variant.member, entities, variant.layout, status)
                          : bsp::ExportEntityLump(map, entities, variant.layout, status);
}

bsp::RebuildOutcome rebuildWithEntities(const MapOfAnyVariant& variant, const std::string& map,
                                        const std::string& entities, const std::string& newMap,
                                        StatusSink& status) {
    bsp::RebuildRequest request;
    request.entitiesPath = entities;
    request.bspPath = map;
    request.newBspPath = newMap;
    request.layout = variant.layout;
    // Borrowed for the call only; the variant keeps the bytes alive. Null for a plain file, which
    // is then read from bspPath.
    request.original = variant.member.get();
    return bsp::RebuildBspWithEntities(request, status);
}

}  // namespace vantor::app
