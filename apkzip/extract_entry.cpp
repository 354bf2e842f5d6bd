#include "apkzip/extract_entry.h"

#include <algorithm>

#include "apkzip/zip_reader.h"
#include "app/texts.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "runtime/platform.h"

namespace {

// A stored name counts up to its first zero byte.
bool NameEquals(const ZipField& stored, const Text& name) {
  auto end = std::find(stored.begin(), stored.end(), 0);
  return static_cast<size_t>(end - stored.begin()) == name.size() &&
         std::equal(stored.begin(), end, name.begin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

}  // namespace

int ExtractApkEntry(const Text& apkPath, const Text& entryName) {
  const Text runDir = ProgramDir();
  // The extractor is tested before anything else, so a missing one is reported even when the
  // package is missing as well.
  if (!FileExists(runDir + "\\zip\\zip.exe")) {
    MessageBoxShow(Text(kZipMissing) + kSupplierContact);
    return kExtractExtractorMissing;
  }
  int result = kExtractDone;
  if (!FileExists(apkPath)) result = kExtractPackageNotFound;

  ZipReader reader;
  ZipEntryList entries;
  Bytes archive;
  reader.ReadCentralDirectory(apkPath, entries);  // whatever records came are searched
  auto chosen = std::find_if(entries.begin(), entries.end(), [&](const ZipCentralEntry& e) {
    return NameEquals(e.Name(), entryName);
  });
  if (chosen != entries.end()) reader.BuildSingleEntryZip(*chosen, archive);
  if (archive.empty()) return kExtractNothing;

  // The package stays open (others may only read it) while the archive is written and unpacked.
  FileWriteBlocks(runDir + "\\.tmp.zip", {&archive});
  // The extractor is started by its full path, and that path is quoted in its command line too:
  // the program's folder may hold blanks.
  const Text extractor = runDir + "\\zip\\zip.exe";
  StartProgramHidden(extractor,
                     "\"" + extractor + "\" \"" + runDir + "\\.tmp.zip\" \"" + runDir + "\\.tmp\"",
                     true);
  return result;
}
