#include "bsp/rebuild_log.h"

#include <unistd.h>

namespace vantor::bsp {

RebuildLog::RebuildLog(std::string path) : m_path(std::move(path)) {
    m_file = fileio::OutputFile::create(m_path);
    if (m_file) {
        m_writer = std::make_unique<fileio::TextWriter>(*m_file);
    }
}

RebuildLog::~RebuildLog() {
    discard();
}

void RebuildLog::add(const std::string& text) {
    m_text += text;
    if (m_writer) {
        m_writer->write(text);
    }
}

void RebuildLog::discard() {
    if (!m_file) {
        return;
    }
    m_writer.reset();
    m_file->close();
    m_file.reset();
    ::unlink(m_path.c_str());
}

}  // namespace vantor::bsp
