#include "app/registration.h"

#include "app/globals.h"
#include "app/resource.h"
#include "app/texts.h"
#include "runtime/files.h"
#include "runtime/platform.h"
#include "runtime/resources.h"

void RegisterApkFileType() {
  Text icon_path = RunDir + "\\icon.ico";
  Bytes icon = ResourceBytes(IDR_DOCICON);
  FileWriteBlocks(icon_path, {&icon});
  RegistryWriteClassesRoot(".apk\\", "apkfile");
  RegistryWriteClassesRoot("apkfile\\", kFileTypeDescription);
  RegistryWriteClassesRoot("apkfile\\DefaultIcon\\", icon_path);
  RegistryWriteClassesRoot("apkfile\\shell\\open\\command\\",
                           RunDir + "\\" + ProgramFileName() + " %1");
}
