// The seed of the pseudo-random numbers, with its inputs open to tests.
#pragma once

// Seeds the pseudo-random numbers from a time in seconds and a process id. Copies of the tool
// started in the same second differ in their process ids, so they draw different numbers.
void RandomSeedFor(long long seconds, unsigned long processId);
