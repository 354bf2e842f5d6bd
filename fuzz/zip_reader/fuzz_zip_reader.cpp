// Feeds arbitrary bytes as a package to ReadCentralDirectory and builds the one-entry archive of
// each record found. The input goes through a file, as a package does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "apkzip/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path =
      "/tmp/fuzz_zip_reader_" + std::to_string(static_cast<long>(getpid())) + ".zip";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  ZipReader reader;
  ZipEntryList entries;
  reader.ReadCentralDirectory(path, entries);
  size_t built = 0;
  for (const ZipCentralEntry& e : entries) {
    Bytes archive;
    reader.BuildSingleEntryZip(e, archive);
    if (++built == 64) break;  // enough to reach every path; keeps each run fast
  }
  return 0;
}
