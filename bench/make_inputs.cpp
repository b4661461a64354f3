// Writes the benchmark inputs: entities.txt (an export-style entity text with CR LF line ends)
// map59.bsp (a version-59 map of about 200 MB with an entity lump of 100 000 entities) and
// map46.bsp (the same bytes under the version-46 layout); for
// the scaling checks, entities-small.txt and entities-large.txt (10 000 and 1 000 000 entities),
// classnames-1m.txt (1 000 000 entities, each of a classname of its own) and map59-huge.bsp (a
// version-59 map of 1.2 GB, most of it an entity lump of 10 000 000 entities).

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "bench/entity_text_generator.h"
#include "bench/output_file.h"
#include "bench/version46_twin.h"
#include "bench/version59_map_writer.h"
#include "fileio/binary_file.h"
#include "fileio/io_error.h"

namespace {

using vantor::fileio::IoError;

constexpr int kEntityCount = 100000;
constexpr int kDistinctClassnames = 1000000;
constexpr int kHugeEntityCount = 10000000;
constexpr std::int64_t kHugeMapBytes = 1200LL * 1024 * 1024;

int fail(const std::string& sentence) {
    std::fprintf(stderr, "bench_make_inputs: %s\n", sentence.c_str());
    return 1;
}

std::optional<IoError> writeWholeFile(const std::string& path, const std::string& bytes) {
    IoError error;
    auto file = vantor::bench::OutputFile::create(path, &error);
    if (!file) {
        return error;
    }
    if (!file->write(bytes.data(), bytes.size()) || !file->close()) {
        return file->error();
    }
    return std::nullopt;
}

// A run stopped half-way must not leave a short input that the next run takes as complete.
std::optional<IoError> writeThroughPart(
    const std::string& path,
    const std::function<std::optional<IoError>(const std::string&)>& write) {
    const std::string part = path + ".part";
    if (auto error = write(part)) {
        std::remove(part.c_str());
        return error;
    }
    std::error_code code;
    std::filesystem::rename(part, path, code);
    if (code) {
        std::remove(part.c_str());
        return IoError{path, code.value()};
    }
    return std::nullopt;
}

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code code;
    const auto size = std::filesystem::file_size(path, code);
    return code ? 0 : size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" || argv[1][0] == '\0'))) {
        std::fprintf(stderr, "usage: bench_make_inputs [FOLDER]   (default %s)\n",
                     VANTOR_BENCH_DATA_DIR);
        return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 64;
    }
    const std::filesystem::path folder = argc == 2 ? argv[1] : VANTOR_BENCH_DATA_DIR;
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        return fail(IoError{folder.string(), code.value()}.describe());
    }

    const auto writeText = [&](const char* name, const std::string& text) -> bool {
        const std::string path = (folder / name).string();
        if (auto error = writeThroughPart(
                path, [&](const std::string& part) { return writeWholeFile(part, text); })) {
            fail(error->describe());
            return false;
        }
        std::printf("wrote %s (%ju bytes)\n", path.c_str(), sizeOf(path));
        return true;
    };
    std::string distinct;
    for (int i = 0; i < kDistinctClassnames; ++i) {
        distinct += "{\r\n\"classname\" \"class_" + std::to_string(i) +
                    "\"\r\n\"origin\" \"0 0 0\"\r\n}\r\n";
    }
    if (!writeText("entities.txt", vantor::bench::makeEntityText({kEntityCount, 7, "\r\n"})) ||
        !writeText("entities-small.txt",
                   vantor::bench::makeEntityText({kEntityCount / 10, 7, "\r\n"})) ||
        !writeText("entities-large.txt",
                   vantor::bench::makeEntityText({kEntityCount * 10, 7, "\r\n"})) ||
        !writeText("classnames-1m.txt", distinct)) {
        return 1;
    }

    // A map's entity lump ends with one line feed and then a zero byte.
    std::string lump = vantor::bench::makeEntityText({kEntityCount, 29, "\n"});
    lump += '\0';
    const std::string mapPath = (folder / "map59.bsp").string();
    if (auto error = writeThroughPart(mapPath, [&](const std::string& path) {
            return vantor::bench::writeVersion59Map(path, lump, {});
        })) {
        return fail(error->describe());
    }
    std::printf("wrote %s (%ju bytes, entity lump %zu bytes)\n", mapPath.c_str(), sizeOf(mapPath),
                lump.size());
    // The same bytes under the layout of version 46, to time that layout's export and rebuild.
    const std::string twinPath = (folder / "map46.bsp").string();
    if (auto error = writeThroughPart(twinPath, [&](const std::string& path) {
            return vantor::bench::writeVersion46Twin(mapPath, path);
        })) {
        return fail(error->describe());
    }
    std::printf("wrote %s (%ju bytes)\n", twinPath.c_str(), sizeOf(twinPath));

    // One map whose entity lump is most of its size: the commands that rewrite the lump must grow
    // with it no faster than a copy of the map does.
    lump = vantor::bench::makeEntityText({kHugeEntityCount, 31, "\n"});
    lump += '\0';
    const std::string hugePath = (folder / "map59-huge.bsp").string();
    if (auto error = writeThroughPart(hugePath, [&](const std::string& path) {
            return vantor::bench::writeVersion59Map(path, lump, {kHugeMapBytes, 61});
        })) {
        return fail(error->describe());
    }
    std::printf("wrote %s (%ju bytes, entity lump %zu bytes)\n", hugePath.c_str(), sizeOf(hugePath),
                lump.size());
    return 0;
}
