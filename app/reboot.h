// Rebooting the attached device through adb: started hidden, not waited for, nothing read.
#pragma once

void RebootNormally();
void RebootToRecovery();
void RebootToBootloader();
