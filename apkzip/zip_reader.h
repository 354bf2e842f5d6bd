// Reads a package's ZIP central directory and copies one entry out of it as a complete one-entry
// archive, without decompressing anything.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/text.h"

// A field of a directory record: a run of bytes inside the directory data, which all records of
// one read share. A directory of tens of thousands of records is thus split without a copy or an
// allocation per field. Valid while a record of that read (or a copy of one) lives.
class ZipField {
 public:
  ZipField() = default;
  ZipField(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  const unsigned char* data() const { return data_; }
  const unsigned char* begin() const { return data_; }
  const unsigned char* end() const { return data_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  unsigned char operator[](size_t i) const { return data_[i]; }
  Bytes ToBytes() const { return Bytes(begin(), end()); }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

// One central directory file header without its signature: 19 fields, each holding the bytes
// exactly as they stand in the header (numbers stay little-endian). A header cut off by the end of
// the directory data leaves the fields it did not reach short or empty.
class ZipCentralEntry {
 public:
  ZipCentralEntry() = default;  // a record of no directory: every field empty

  ZipField VersionMadeBy() const { return Piece(4, 2); }
  ZipField VersionNeeded() const { return Piece(6, 2); }
  ZipField Flags() const { return Piece(8, 2); }
  ZipField Compression() const { return Piece(10, 2); }
  ZipField ModTime() const { return Piece(12, 2); }
  ZipField ModDate() const { return Piece(14, 2); }
  ZipField Crc32() const { return Piece(16, 4); }
  ZipField CompressedSize() const { return Piece(20, 4); }
  ZipField UncompressedSize() const { return Piece(24, 4); }
  ZipField NameLength() const { return Piece(28, 2); }     // n
  ZipField ExtraLength() const { return Piece(30, 2); }    // m
  ZipField CommentLength() const { return Piece(32, 2); }  // k
  ZipField DiskNumberStart() const { return Piece(34, 2); }
  ZipField InternalAttributes() const { return Piece(36, 2); }
  ZipField ExternalAttributes() const { return Piece(38, 4); }
  ZipField LocalHeaderOffset() const { return Piece(42, 4); }
  ZipField Name() const { return Piece(46, Length(28)); }
  ZipField Extra() const { return Piece(46 + Length(28), Length(30)); }
  ZipField Comment() const { return Piece(46 + Length(28) + Length(30), Length(32)); }

 private:
  friend class ZipReader;
  ZipCentralEntry(std::shared_ptr<const Bytes> directory, size_t at)
      : directory_(std::move(directory)), at_(at) {}

  // The bytes at offset from the header's signature, cut at the end of the directory data.
  ZipField Piece(size_t offset, size_t width) const;
  // A 16-bit length field; bytes missing from it count as zero.
  size_t Length(size_t offset) const;

  std::shared_ptr<const Bytes> directory_;  // the directory and what follows it in the file
  size_t at_ = 0;                           // where this header's signature stands in it
};

// The entry list in directory order. Records count from 1 in the tool's terms; index i holds
// record i + 1.
using ZipEntryList = std::vector<ZipCentralEntry>;

// Holds one open package. The virtual operations keep this slot order: destroy, copy,
// ReadCentralDirectory, BuildSingleEntryZip.
class ZipReader {
 public:
  ZipReader() = default;
  ZipReader& operator=(const ZipReader&) = delete;

  // Destroy: closes the package.
  virtual ~ZipReader();

  // Copy: a second reader on the same open package (not opened again). Whichever reader is
  // destroyed first closes it; closing it again does nothing.
  virtual std::unique_ptr<ZipReader> Clone() const;

  // Empties entries, opens the package (read-only; others may read it but not write it while
  // it is open) and splits its central directory into entries. True when the end record was
  // found and all the headers it announces were split off; on false, entries holds the headers
  // split off before the failure. The package stays open until the reader is destroyed.
  virtual bool ReadCentralDirectory(const Text& packagePath, ZipEntryList& entries);

  // Copies the entry's local header, name, extra field, data (and data descriptor) out of the
  // package and puts a rebuilt central record and end record behind them. On success replaces
  // archive and gives true; otherwise (no local header at the offset, or sizes that run past the
  // end of the package) leaves archive as it was.
  virtual bool BuildSingleEntryZip(const ZipCentralEntry& entry, Bytes& archive);

  // Closes the package; nothing happens when none is open. Does not reset PackageFile.
  void CloseArchive();

  // The open package as a runtime file number; 0 when none is open.
  int PackageFile = 0;

 private:
  ZipReader(const ZipReader&) = default;
};
