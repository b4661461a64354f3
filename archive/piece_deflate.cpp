#include "archive/piece_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "fileio/safe_replacement.h"

namespace vantor::archive {

namespace {

// Small enough that the pieces in flight cost little memory beside each thread's deflate state
// (256 KiB); the flush after each costs nothing to speak of in size.
constexpr std::int64_t kPiece = 64 * 1024;
// Deflate looks back no further than this; a piece that has it as its dictionary packs as well
// as it would inside one stream.
constexpr std::int64_t kWindow = 32 * 1024;

class PiecePacker {
public:
    PiecePacker(const fileio::InputFile& content, int level, fileio::SafeReplacement& out)
        : m_content(content),
          m_level(level),
          m_out(out),
          m_pieces(static_cast<std::size_t>(
              std::max<std::int64_t>(1, (content.size() + kPiece - 1) / kPiece))),
          m_crc(static_cast<std::uint32_t>(crc32(0, nullptr, 0))) {}

    std::size_t pieces() const { return m_pieces; }
    std::uint32_t crc() const { return m_crc; }
    const fileio::IoError& error() const { return m_error; }
    bool failed() const { return m_error.isSet(); }

    // A worker: takes the next piece not taken, packs it, and appends it once every piece before
    // it is appended; until none is left or one failed. Memory that runs out fails the packing,
    // so that no other worker waits for a piece that never comes.
    void work() {
        z_stream stream{};
        if (deflateInit2(&stream, m_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            fail(m_out.resolvedTarget(), ENOMEM);
            return;
        }
        try {
            packPieces(stream);
        } catch (const std::bad_alloc&) {
            fail(m_out.resolvedTarget(), ENOMEM);
        }
        deflateEnd(&stream);
    }

private:
    void packPieces(z_stream& stream) {
        std::vector<unsigned char> in;
        std::vector<unsigned char> packed;
        for (std::size_t i = m_taken++; i < m_pieces && !m_stop; i = m_taken++) {
            const std::int64_t begin = static_cast<std::int64_t>(i) * kPiece;
            const std::int64_t end = std::min(m_content.size(), begin + kPiece);
            const std::int64_t from = std::max<std::int64_t>(0, begin - kWindow);
            const auto dictionary = static_cast<std::size_t>(begin - from);
            const auto length = static_cast<std::size_t>(end - begin);
            in.resize(dictionary + length);
            if (!readWhole(in.data(), in.size(), from)) {
                break;
            }
            if (!pack(stream, in, dictionary, i + 1 == m_pieces, packed)) {
                fail(m_out.resolvedTarget(), ENOMEM);
                break;
            }
            const auto crc = static_cast<std::uint32_t>(crc32_z(0, in.data() + dictionary, length));
            std::unique_lock<std::mutex> lock(m_mutex);
            m_turn.wait(lock, [&] { return m_written == i || m_stop; });
            if (m_stop) {
                break;
            }
            if (!m_out.write(reinterpret_cast<const char*>(packed.data()), packed.size())) {
                m_error = m_out.error();
                m_stop = true;
                m_turn.notify_all();
                break;
            }
            m_crc = static_cast<std::uint32_t>(
                crc32_combine64(m_crc, crc, static_cast<z_off64_t>(length)));
            ++m_written;
            m_turn.notify_all();
        }
    }

    bool readWhole(unsigned char* buffer, std::size_t size, std::int64_t offset) {
        std::size_t done = 0;
        while (done < size) {
            const std::int64_t got = m_content.readAt(buffer + done, size - done,
                                                      offset + static_cast<std::int64_t>(done));
            if (got <= 0) {
                fail(m_content.path(), got < 0 ? errno : EIO);
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

    // The piece after the dictionary's bytes of in, packed into packed.
    bool pack(z_stream& stream, std::vector<unsigned char>& in, std::size_t dictionary, bool last,
              std::vector<unsigned char>& packed) {
        if (deflateReset(&stream) != Z_OK ||
            (dictionary > 0 &&
             deflateSetDictionary(&stream, in.data(), static_cast<uInt>(dictionary)) != Z_OK)) {
            return false;
        }
        const auto length = in.size() - dictionary;
        stream.next_in = in.data() + dictionary;
        stream.avail_in = static_cast<uInt>(length);
        // The bound of a whole stream, and room for the flush's empty block.
        packed.resize(deflateBound(&stream, static_cast<uLong>(length)) + 16);
        std::size_t done = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        while (true) {
            stream.next_out = packed.data() + done;
            stream.avail_out = static_cast<uInt>(packed.size() - done);
            const int result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR) {
                return false;
            }
            done = packed.size() - stream.avail_out;
            if (stream.avail_out > 0 && (last ? result == Z_STREAM_END : stream.avail_in == 0)) {
                break;
            }
            packed.resize(packed.size() * 2);
        }
        packed.resize(done);
        return true;
    }

    void fail(const std::string& path, int code) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_error.isSet()) {
            m_error = fileio::IoError{path, code};
        }
        m_stop = true;
        m_turn.notify_all();
    }

    const fileio::InputFile& m_content;
    const int m_level;
    fileio::SafeReplacement& m_out;
    const std::size_t m_pieces;
    std::atomic<std::size_t> m_taken{0};
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::size_t m_written = 0;  // pieces appended, under m_mutex
    std::atomic<bool> m_stop{false};
    std::uint32_t m_crc;
    fileio::IoError m_error;
};

}  // namespace

std::variant<PackedBytes, fileio::IoError> deflateInPieces(const fileio::InputFile& content,
                                                           const std::string& folder,
                                                           const std::string& name, int level,
                                                           unsigned threads) {
    fileio::SafeReplacement out;
    if (!out.beginUnnamed(folder, name)) {
        return out.error();
    }
    PiecePacker packer(content, level, out);
    {
        const auto helpers = std::min<std::size_t>(std::max(threads, 1u), packer.pieces()) - 1;
        std::vector<std::jthread> workers;
        workers.reserve(helpers);
        for (std::size_t i = 0; i < helpers; ++i) {
            // A worker the system gives no thread is simply not there: the others take its pieces.
            try {
                workers.emplace_back([&packer] { packer.work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        packer.work();
    }
    if (packer.failed()) {
        out.abandon();
        return packer.error();
    }
    std::optional<fileio::InputFile> packed;
    if (!out.commit() || !(packed = out.takeUnnamedFile())) {
        return out.error();
    }
    return PackedBytes{std::move(*packed), packer.crc(), content.size()};
}

}  // namespace vantor::archive
