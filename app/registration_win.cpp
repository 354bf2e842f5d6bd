#include "app/registration.h"

#include "app/globals.h"
#include "app/resource.h"
#include "app/texts.h"
#include "runtime/files.h"
#include "runtime/platform.h"
#include "runtime/resources.h"

namespace {

// The user's own classes, which Windows shows merged into HKEY_CLASSES_ROOT: a normal user may
// write here, while new keys written through HKEY_CLASSES_ROOT land in the machine-wide hive.
void WriteClass(const Text& keyAndName, const Text& value) {
  RegistryWrite(RegistryRoot::CurrentUser, "Software\\Classes\\" + keyAndName, value);
}

}  // namespace

void RegisterApkFileType() {
  Text iconPath = RunDir + "\\icon.ico";
  Bytes icon = ResourceBytes(IDR_DOCICON);
  FileWriteBlocks(iconPath, {&icon});
  WriteClass(".apk\\", "apkfile");
  WriteClass("apkfile\\", kFileTypeDescription);
  WriteClass("apkfile\\DefaultIcon\\", iconPath);
  // Both the program's path and the package path are quoted, so blanks in either stay inside
  // their own argument.
  WriteClass("apkfile\\shell\\open\\command\\",
             "\"" + RunDir + "\\" + ProgramFileName() + "\" \"%1\"");
}
