// Resource ids of the program file.
#pragma once

// The program's only icon group, so the shell and the window both use it.
#define IDI_PROGRAM 101

// Files embedded byte for byte (RCDATA).
#define IDR_BACKGROUND_JPG 201  // the animation box's background picture
#define IDR_TILE_BMP 202        // the tile behind a package's icon
#define IDR_DOCICON 203         // written out as the .apk file type's icon
