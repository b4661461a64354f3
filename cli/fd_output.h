#pragma once

#include <streambuf>
#include <vector>

namespace vantor::cli {

// A stream buffer that writes to a file descriptor and keeps the system's reason for the first
// write that failed, so the tool can say why its output was lost (a full disk, a file-size
// limit). Small writes are gathered in the buffer; a write as large as the buffer goes straight
// to the descriptor.
class FdOutput final : public std::streambuf {
public:
    FdOutput(int fd, std::size_t bufferSize);
    ~FdOutput() override;
    FdOutput(const FdOutput&) = delete;
    FdOutput& operator=(const FdOutput&) = delete;

    // The errno of the first failed write, or 0.
    int error() const { return m_error; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    bool writeAll(const char* bytes, std::size_t size);
    bool drain();

    int m_fd;
    int m_error = 0;
    std::vector<char> m_buffer;
};

}  // namespace vantor::cli
