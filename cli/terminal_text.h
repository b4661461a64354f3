#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace vantor::cli {

// On a terminal, entity text and file names must not be able to move the cursor, set the title
// or clear the screen. Every byte below 0x20 other than tab and line feed, 0x7F, and the C1
// controls (U+0080 to U+009F as UTF-8, and bytes 0x80 to 0x9F that are not part of UTF-8) are
// shown as \xHH (two upper-case hex digits), as the probe shows a header ident. Line feeds stay,
// because message box texts hold intended ones; other bytes from 0x80 up stay, so UTF-8 names
// read as they are.
std::string escapeControlBytes(std::string_view text);

// A stream that escapes what is written to it, as above, and passes it on to another stream.
// Flushing it flushes the other stream, so a line flushed here reaches the terminal at once.
class EscapingStream {
public:
    explicit EscapingStream(std::ostream& target);
    ~EscapingStream();
    EscapingStream(const EscapingStream&) = delete;
    EscapingStream& operator=(const EscapingStream&) = delete;

    std::ostream& stream() { return m_stream; }

private:
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(std::ostream& target) : m_target(target) {}
        bool drain();
        // Passes on what is held, a UTF-8 sequence cut short at the end included.
        void finish();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int sync() override;

    private:
        std::ostream& m_target;
        std::string m_pending;
        // The start of a UTF-8 sequence that the next write may complete.
        std::string m_carry;
    };

    Buffer m_buffer;
    std::ostream m_stream;
};

}  // namespace vantor::cli
