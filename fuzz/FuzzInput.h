// The fuzzer's bytes read as a stream of choices; past the end every choice is 0.
#pragma once

#include <cstddef>
#include <cstdint>

class CFuzzInput {
 public:
  CFuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_at >= m_size; }
  unsigned Next() { return m_at < m_size ? m_data[m_at++] : 0; }
  unsigned Pick(unsigned n) { return Next() % n; }
  template <typename T, size_t N>
  const T& PickFrom(const T (&items)[N]) {
    return items[Pick(N)];
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};
