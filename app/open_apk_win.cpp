#include "app/open_apk.h"

#include "app/apk_info.h"
#include "app/globals.h"
#include "app/handlers.h"
#include "app/main_window.h"
#include "app/resource.h"
#include "runtime/resources.h"

void OpenApk(Text& path) {
  AnimObject1()->SetPicture(ResourceBytes(IDR_TILE_BMP));
  CurrentApk = ReadApkInfo(path);
  // The sprites copy the objects' pictures now: the tile first, the icon above it.
  D()->AddSprite(*AnimObject1(), 50, 50, true);
  AnimObject2()->SetPicture(CurrentApk.IconBytes);
  D()->AddSprite(*AnimObject2(), 90, 90, true);
  ListDevicesKeepingClose();
  Button1()->SetEnabled(!Devices.Serials.empty());
  if (ApkLoaded) Button1()->SetVisible(true);
}
