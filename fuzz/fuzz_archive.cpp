// Archives from any bytes: opening, listing and unpacking never crash or read out of bounds, an
// unpacked member holds exactly the size the archive gives for it, and an archive that reads is
// written anew with one member replaced into an archive that reads again, member for member.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "archive/pk3_archive.h"
#include "fileio/binary_file.h"
#include "fuzz/fuzz_workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantor;
    const auto& workspace = fuzz::FuzzWorkspace::instance();
    workspace.clear();
    workspace.writeFile("in.pk3", data, size);
    auto opened = archive::Pk3Archive::open(workspace.file("in.pk3"), archive::OpenFor::Change);
    auto* pk3 = std::get_if<archive::Pk3Archive>(&opened);
    if (!pk3) {
        return 0;
    }
    const std::size_t count = pk3->members().size();
    std::string replaced;
    for (const archive::ArchiveMember& member : pk3->members()) {
        auto unpacked = pk3->unpack(member.name, 1 << 24);
        if (const auto* file = std::get_if<fileio::InputFile>(&unpacked)) {
            if (file->size() != member.size) {
                std::abort();
            }
            if (replaced.empty()) {
                replaced = member.name;
            }
        }
    }
    if (replaced.empty()) {
        return 0;
    }
    fileio::UniqueFd fd(::memfd_create("fuzz", MFD_CLOEXEC));
    fileio::writeAll(fd.get(), "new", 3);
    const auto content = fileio::InputFile::adopt(std::move(fd), "new");
    if (pk3->writeWith({{replaced, &*content}}, workspace.file("out.pk3"))) {
        return 0;
    }
    auto reopened = archive::Pk3Archive::open(workspace.file("out.pk3"));
    const auto* out = std::get_if<archive::Pk3Archive>(&reopened);
    if (!out || out->members().size() != count) {
        std::abort();
    }
    auto back = out->unpack(replaced, 1 << 24);
    const auto* file = std::get_if<fileio::InputFile>(&back);
    if (!file || file->size() != 3) {
        std::abort();
    }
    return 0;
}
