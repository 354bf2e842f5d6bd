// Makes the tool the program that opens .apk files.
#pragma once

// Writes the document icon beside the program and the four registry values of the .apk type.
// Runs on every start; nothing is reported, whatever fails.
void RegisterApkFileType();
