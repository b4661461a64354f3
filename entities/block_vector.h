#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vantor::entities {

// A sequence that grows a block at a time and never moves what it holds. A vector of a million
// large elements grows by copying into ever larger blocks and handing the old ones back to the
// system, which with many threads growing theirs at once costs more than the elements' making.
template <typename T, std::size_t BlockSize = 2048>
class BlockVector {
public:
    void push_back(const T& value) {
        if (m_size == m_blocks.size() * BlockSize) {
            m_blocks.push_back(std::make_unique<T[]>(BlockSize));
        }
        m_blocks[m_size / BlockSize][m_size % BlockSize] = value;
        ++m_size;
    }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T& operator[](std::size_t i) const { return m_blocks[i / BlockSize][i % BlockSize]; }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_size = 0;
};

}  // namespace vantor::entities
