#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug {

// Growable byte buffer that carries saved state. Sizes and positions are
// signed 32-bit, as the host formats use them; readers return the position
// after what they read, or -1 when the bytes are not there.
class ByteChunk
{
public:
  int Size() const { return int(mBytes.size()); }
  uint8_t* GetData() { return mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.data(); }

  void Clear() { mBytes.clear(); }
  void Resize(int size) { mBytes.resize(size > 0 ? size_t(size) : 0u); }

  int PutBytes(const void* src, int n)
  {
    if (n > 0)
    {
      const size_t end = mBytes.size();
      mBytes.resize(end + size_t(n));
      std::memcpy(mBytes.data() + end, src, size_t(n));
    }
    return Size();
  }

  template <typename T>
  int Put(const T* value)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(value, int(sizeof(T)));
  }

  int PutChunk(const ByteChunk& other) { return PutBytes(other.GetData(), other.Size()); }

  // True when n bytes lie at pos, computed without overflow.
  bool Holds(int pos, int n) const
  {
    return pos >= 0 && n >= 0 && int64_t(pos) + int64_t(n) <= int64_t(Size());
  }

  int GetBytes(void* dst, int n, int pos) const
  {
    if (!Holds(pos, n))
      return -1;
    if (n > 0)
      std::memcpy(dst, mBytes.data() + pos, size_t(n));
    return pos + n;
  }

  template <typename T>
  int Get(T* value, int pos) const
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(value, int(sizeof(T)), pos);
  }

private:
  std::vector<uint8_t> mBytes;
};

} // namespace iplug
