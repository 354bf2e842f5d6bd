#include "apkzip/zip_reader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "runtime/files.h"

namespace {

const unsigned char kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
const unsigned char kCentralSignature[4] = {0x50, 0x4B, 0x01, 0x02};
const unsigned char kLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};
const unsigned char kDescriptorSignature[4] = {0x50, 0x4B, 0x07, 0x08};
// The first twelve bytes of the one-entry archive's end record: signature, disk numbers 0, one
// record on this disk and one in all.
const unsigned char kSingleEndHead[12] = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 1, 0, 1, 0};

constexpr int32_t kEndRecordSize = 22;
constexpr int32_t kLocalHeaderSize = 30;
constexpr int32_t kCentralHeaderSize = 46;
// The end-record search reads whole 22-byte steps of the tail, first about 1 KiB, then as much
// as it has searched so far (so it never reads far beyond a comment), at most about 64 KiB.
constexpr int32_t kFirstSearchBlock = kEndRecordSize * 48;
constexpr int32_t kLargestSearchBlock = kEndRecordSize * 2978;

// The piece of count bytes at 0-based start: empty when it starts at or after the end, cut where
// it runs past it.
Bytes Piece(const Bytes& b, size_t start, size_t count) {
  if (start >= b.size()) return Bytes();
  size_t end = start + std::min(count, b.size() - start);
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(start),
               b.begin() + static_cast<std::ptrdiff_t>(end));
}

// Little-endian numbers; bytes missing from a short field count as zero.
template <typename Field>
uint16_t Unsigned16(const Field& f) {
  uint16_t v = 0;
  for (size_t i = 0; i < 2 && i < f.size(); ++i) v = static_cast<uint16_t>(v | (f[i] << (8 * i)));
  return v;
}
template <typename Field>
int32_t Signed32(const Field& f) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < f.size(); ++i) v |= static_cast<uint32_t>(f[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

bool SignatureAt(const Bytes& b, size_t pos, const unsigned char (&sig)[4]) {
  return pos + 4 <= b.size() &&
         std::equal(sig, sig + 4, b.begin() + static_cast<std::ptrdiff_t>(pos));
}

template <typename Block>
void Append(Bytes& to, const Block& from) {
  to.insert(to.end(), from.begin(), from.end());
}
void Append(Bytes& to, const unsigned char* p, size_t n) { to.insert(to.end(), p, p + n); }
void AppendUnsigned32(Bytes& to, uint32_t v) {
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Searches windows of 22, 44, 66, ... bytes at the end of the file for the end record's
// signature; the first window that holds one decides, and in it the occurrence nearest the start
// of the file. Each window adds 22 new start positions to the previous one, so each position is
// looked at once and each byte of the tail read once. Gives the end record's first bytes (up to
// 22: the fields the reader needs lie in them).
bool FindEndRecord(int file, int32_t length, Bytes* record) {
  if (length < kEndRecordSize || !FileSeek(file, -kEndRecordSize, SeekFrom::End)) return false;
  Bytes buf = FileRead(file, 4);
  const bool atEnd = SignatureAt(buf, 0, kEndSignature);
  Append(buf, FileRead(file, kEndRecordSize - 4));
  if (buf.size() != static_cast<size_t>(kEndRecordSize)) return false;
  int32_t bufStart = length - kEndRecordSize;  // buf holds the file's bytes from here on

  auto take = [&](int32_t at) {
    *record = Piece(buf, static_cast<size_t>(at - bufStart), kEndRecordSize);
    return true;
  };
  if (atEnd) return take(bufStart);

  // The 22-byte window: start positions up to 4 bytes before the end.
  for (int32_t q = bufStart; q <= length - 4; ++q) {
    if (SignatureAt(buf, static_cast<size_t>(q - bufStart), kEndSignature)) return take(q);
  }
  const int32_t largest = length / kEndRecordSize * kEndRecordSize;
  int32_t searched = kEndRecordSize;
  while (searched < largest) {
    const int32_t blockLength =
        std::min({std::max(kFirstSearchBlock, searched), kLargestSearchBlock, largest - searched});
    const int32_t blockStart = length - searched - blockLength;
    if (!FileSeek(file, blockStart, SeekFrom::Start)) return false;
    Bytes block = FileRead(file, blockLength);
    if (block.size() != static_cast<size_t>(blockLength)) return false;
    // A signature or end record that begins in the block may reach 21 bytes into what follows.
    Append(block, Piece(buf, 0, kEndRecordSize - 1));
    buf.swap(block);
    bufStart = blockStart;
    for (int32_t n = searched + kEndRecordSize; n <= searched + blockLength; n += kEndRecordSize) {
      for (int32_t q = length - n; q < length - n + kEndRecordSize; ++q) {
        if (SignatureAt(buf, static_cast<size_t>(q - bufStart), kEndSignature)) return take(q);
      }
    }
    searched += blockLength;
  }
  return false;
}

}  // namespace

ZipField ZipCentralEntry::Piece(size_t offset, size_t width) const {
  if (!directory_) return ZipField();
  const size_t start = at_ + offset;
  if (start >= directory_->size()) return ZipField();
  return ZipField(directory_->data() + start, std::min(width, directory_->size() - start));
}

size_t ZipCentralEntry::Length(size_t offset) const { return Unsigned16(Piece(offset, 2)); }

ZipReader::~ZipReader() { CloseArchive(); }

std::unique_ptr<ZipReader> ZipReader::Clone() const {
  return std::unique_ptr<ZipReader>(new ZipReader(*this));
}

void ZipReader::CloseArchive() {
  if (PackageFile != 0) FileClose(PackageFile);
}

bool ZipReader::ReadCentralDirectory(const Text& packagePath, ZipEntryList& entries) {
  entries.clear();
  // Read-only, so a package with the read-only attribute or on a read-only medium opens too;
  // others may read it meanwhile but not change it.
  PackageFile = FileOpen(packagePath, FileAccess::Read, FileShare::Read);
  if (PackageFile == 0) return false;
  const int32_t length = FileLength(PackageFile);
  // Positions here are 32-bit; the runtime gives the largest one for a package of 2 GiB or more.
  if (length == INT32_MAX) return false;

  Bytes end;
  if (!FindEndRecord(PackageFile, length, &end)) return false;
  const uint16_t count = Unsigned16(Piece(end, 10, 2));
  const int32_t directoryOffset = Signed32(Piece(end, 16, 4));

  if (!FileSeek(PackageFile, directoryOffset, SeekFrom::Start)) return false;
  // The directory and everything behind it to the end of the file, in one read; never more than
  // the file holds.
  auto directory = std::make_shared<Bytes>();
  if (directoryOffset < length) *directory = FileRead(PackageFile, length - directoryOffset);

  // Room for the records at once; a count larger than the directory can hold gets no more.
  entries.reserve(std::min<size_t>(count, directory->size() / kCentralHeaderSize + 1));
  std::shared_ptr<const Bytes> shared = std::move(directory);
  size_t p = 0;
  for (uint16_t h = 0; h < count; ++h) {
    if (!SignatureAt(*shared, p, kCentralSignature)) return false;
    entries.push_back(ZipCentralEntry(shared, p));
    const ZipCentralEntry& e = entries.back();
    p += kCentralHeaderSize + Unsigned16(e.NameLength()) + Unsigned16(e.ExtraLength()) +
         Unsigned16(e.CommentLength());
  }
  return true;
}

bool ZipReader::BuildSingleEntryZip(const ZipCentralEntry& entry, Bytes& archive) {
  const int32_t offset = Signed32(entry.LocalHeaderOffset());
  if (PackageFile == 0 || !FileSeek(PackageFile, offset, SeekFrom::Start)) return false;
  Bytes local = FileRead(PackageFile, kLocalHeaderSize);
  if (!SignatureAt(local, 0, kLocalSignature) || local.size() != kLocalHeaderSize) return false;

  const bool hasDescriptor = (Unsigned16(Piece(local, 6, 2)) & 0x0008) != 0;
  int32_t c = Signed32(Piece(local, 18, 4));
  // Writers that stream (most packages) put the sizes into a data descriptor behind the data
  // and leave zeros here; the central record has the true size.
  if (hasDescriptor && c == 0) c = Signed32(entry.CompressedSize());
  const int64_t n = Unsigned16(Piece(local, 26, 2));
  const int64_t m = Unsigned16(Piece(local, 28, 2));
  // A size the package cannot hold means damaged data: no archive rather than a cut one.
  const int64_t body = c + n + m;
  if (c < 0 || int64_t{offset} + kLocalHeaderSize + body > FileLength(PackageFile)) return false;
  Bytes data = FileRead(PackageFile, static_cast<int32_t>(body));
  if (data.size() != static_cast<size_t>(body)) return false;

  // The descriptor: CRC-32 and the two sizes, with or without its own signature in front.
  // The central CRC tells the two forms apart where the CRC itself looks like the signature.
  Bytes descriptor;
  if (hasDescriptor) {
    Bytes d = FileRead(PackageFile, 16);
    const Bytes crc = entry.Crc32().ToBytes();
    const bool signedForm = SignatureAt(d, 0, kDescriptorSignature);
    if (signedForm && d.size() == 16 && Piece(d, 4, 4) == crc) {
      descriptor = d;
    } else if (d.size() >= 12 && Piece(d, 0, 4) == crc) {
      descriptor = Piece(d, 0, 12);
    } else if (signedForm && d.size() == 16) {
      descriptor = d;
    } else if (d.size() >= 12) {
      descriptor = Piece(d, 0, 12);
    }
  }

  Bytes central;
  Append(central, kCentralSignature, 4);
  for (const ZipField& f :
       {entry.VersionMadeBy(), entry.VersionNeeded(), entry.Flags(), entry.Compression(),
        entry.ModTime(), entry.ModDate(), entry.Crc32(), entry.CompressedSize(),
        entry.UncompressedSize(), entry.NameLength(), entry.ExtraLength(), entry.CommentLength()}) {
    Append(central, f);
  }
  central.push_back(0);  // disk number start
  central.push_back(0);
  Append(central, entry.InternalAttributes());
  Append(central, entry.ExternalAttributes());
  AppendUnsigned32(central, 0);  // the local header now lies at offset 0
  Append(central, entry.Name());
  Append(central, entry.Extra());
  Append(central, entry.Comment());

  const uint32_t localPart = static_cast<uint32_t>(local.size() + data.size() + descriptor.size());
  Bytes result;
  try {
    result.reserve(localPart + central.size() + kEndRecordSize);
  } catch (const std::bad_alloc&) {
    return false;  // an entry too large to hold twice: no archive
  }
  Append(result, local);
  Append(result, data);
  Append(result, descriptor);
  Append(result, central);
  Append(result, kSingleEndHead, sizeof kSingleEndHead);
  AppendUnsigned32(result, static_cast<uint32_t>(central.size()));
  AppendUnsigned32(result, localPart);
  result.push_back(0);  // no archive comment
  result.push_back(0);
  archive.swap(result);
  return true;
}
