// Builds small ZIP archives byte by byte for the tests, with the knobs that real packages and
// damaged ones need: deflated data, data descriptors, local extra fields that differ from the
// central ones, entry and archive comments, and a wrong announced entry count.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/text.h"

namespace zipfixture {

struct Item {
  Item() = default;
  Item(std::string n, std::string d, bool z = false)
      : name(std::move(n)), data(std::move(d)), deflate(z) {}

  std::string name;
  std::string data;
  bool deflate = false;
  // Bit 3: CRC-32 and sizes are zero in the local header and follow the data.
  bool descriptor = false;
  bool descriptorSignature = true;
  uint16_t extraFlags = 0;   // e.g. 0x0800 for a UTF-8 name
  int method = -1;           // a method number other than the data's real one
  int64_t centralSize = -1;  // an uncompressed size in the central record other than the real one
  std::string localExtra;    // local and central extra fields may differ (alignment)
  std::string centralExtra;
  std::string comment;
};

struct Zip {
  Bytes bytes;
  std::vector<uint32_t> localOffsets;   // of each item's local header
  std::vector<uint32_t> headerOffsets;  // of each item's central header
  uint32_t directoryOffset = 0;
  uint32_t directorySize = 0;
  uint32_t endOffset = 0;  // of the end record
};

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline void PutText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void Set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint32_t Get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

inline std::string RawDeflate(const std::string& data, int level = 9) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// announced < 0: the real count.
inline Zip MakeZip(const std::vector<Item>& items, const std::string& archiveComment = "",
                   int announced = -1) {
  Zip z;
  Bytes& b = z.bytes;
  std::vector<std::string> packed;
  for (const Item& it : items) {
    const std::string data = it.deflate ? RawDeflate(it.data) : it.data;
    packed.push_back(data);
    const uint32_t flags = (it.descriptor ? 0x0008u : 0u) | it.extraFlags;
    const uint32_t method = it.method >= 0 ? static_cast<uint32_t>(it.method) : it.deflate ? 8 : 0;
    z.localOffsets.push_back(static_cast<uint32_t>(b.size()));
    Put32(b, 0x04034B50);
    Put16(b, 20);
    Put16(b, flags);
    Put16(b, method);
    Put16(b, 0x6000);  // 12:00
    Put16(b, 0x5A21);  // 2025-01-01
    Put32(b, it.descriptor ? 0 : Crc(it.data));
    Put32(b, it.descriptor ? 0 : static_cast<uint32_t>(data.size()));
    Put32(b, it.descriptor ? 0 : static_cast<uint32_t>(it.data.size()));
    Put16(b, static_cast<uint32_t>(it.name.size()));
    Put16(b, static_cast<uint32_t>(it.localExtra.size()));
    PutText(b, it.name);
    PutText(b, it.localExtra);
    PutText(b, data);
    if (it.descriptor) {
      if (it.descriptorSignature) Put32(b, 0x08074B50);
      Put32(b, Crc(it.data));
      Put32(b, static_cast<uint32_t>(data.size()));
      Put32(b, static_cast<uint32_t>(it.data.size()));
    }
  }
  z.directoryOffset = static_cast<uint32_t>(b.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    const uint32_t flags = (it.descriptor ? 0x0008u : 0u) | it.extraFlags;
    const uint32_t method = it.method >= 0 ? static_cast<uint32_t>(it.method) : it.deflate ? 8 : 0;
    z.headerOffsets.push_back(static_cast<uint32_t>(b.size()));
    Put32(b, 0x02014B50);
    Put16(b, 0x031E);  // made by Unix, 3.0
    Put16(b, 20);
    Put16(b, flags);
    Put16(b, method);
    Put16(b, 0x6000);
    Put16(b, 0x5A21);
    Put32(b, Crc(it.data));
    Put32(b, static_cast<uint32_t>(packed[i].size()));
    Put32(b, static_cast<uint32_t>(it.centralSize >= 0 ? it.centralSize : it.data.size()));
    Put16(b, static_cast<uint32_t>(it.name.size()));
    Put16(b, static_cast<uint32_t>(it.centralExtra.size()));
    Put16(b, static_cast<uint32_t>(it.comment.size()));
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0x81A40000);  // -rw-r--r--
    Put32(b, z.localOffsets[i]);
    PutText(b, it.name);
    PutText(b, it.centralExtra);
    PutText(b, it.comment);
  }
  z.directorySize = static_cast<uint32_t>(b.size()) - z.directoryOffset;
  z.endOffset = static_cast<uint32_t>(b.size());
  const uint32_t count =
      announced < 0 ? static_cast<uint32_t>(items.size()) : static_cast<uint32_t>(announced);
  Put32(b, 0x06054B50);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, count);
  Put16(b, count);
  Put32(b, z.directorySize);
  Put32(b, z.directoryOffset);
  Put16(b, static_cast<uint32_t>(archiveComment.size()));
  PutText(b, archiveComment);
  return z;
}

}  // namespace zipfixture
