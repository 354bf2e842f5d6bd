#include "apkzip/extract_entry.h"

#include <algorithm>

#include "apkzip/zip_reader.h"
#include "runtime/files.h"
#include "runtime/platform.h"
#include "runtime/quoting.h"
#include "runtime/tool_paths.h"

namespace {

// A stored name counts up to its first zero byte.
bool NameEquals(const ZipField& stored, const Text& name) {
  auto end = std::find(stored.begin(), stored.end(), 0);
  return static_cast<size_t>(end - stored.begin()) == name.size() &&
         std::equal(stored.begin(), end, name.begin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

// The uncompressed size of the central record; bytes missing from a cut record count as zero.
uint32_t UncompressedSize(const ZipCentralEntry& entry) {
  const ZipField f = entry.UncompressedSize();
  uint32_t v = 0;
  for (size_t i = 0; i < f.size(); ++i) v |= static_cast<uint32_t>(f[i]) << (8 * i);
  return v;
}

}  // namespace

int ExtractApkEntry(const Text& apkPath, const Text& entryName) {
  const Text runDir = ProgramDir();
  // The extractor is tested before anything else, so a missing one is reported even when the
  // package is missing as well.
  const Text extractor = PathBelow(runDir, kExtractorFile);
  if (!FileExists(extractor)) return kExtractExtractorMissing;
  int result = kExtractDone;
  if (!FileExists(apkPath)) result = kExtractPackageNotFound;

  ZipReader reader;
  ZipEntryList entries;
  Bytes archive;
  reader.ReadCentralDirectory(apkPath, entries);  // whatever records came are searched
  auto chosen = std::find_if(entries.begin(), entries.end(), [&](const ZipCentralEntry& e) {
    return NameEquals(e.Name(), entryName);
  });
  if (chosen != entries.end()) {
    // Judged by what the directory announces, before a byte of the entry is read.
    if (UncompressedSize(*chosen) > kExtractMaxSize) return kExtractTooLarge;
    reader.BuildSingleEntryZip(*chosen, archive);
  }
  if (archive.empty()) return kExtractNothing;

  // The package stays open (others may only read it) while the archive is written and unpacked.
  const Text archivePath = runDir + "\\.tmp.zip";
  FileWriteBlocks(archivePath, {&archive});
  // Started by its full path, so no other program of that name can run instead.
  const Text line = Quoted(extractor) + " " + Quoted(archivePath) + " " + Quoted(runDir + "\\.tmp");
  StartProgramHidden(extractor, line, true);
  return result;
}
