// How many workers can each hold a number of files open at once, under the limit on open
// files (ulimit -n) as it stands before they start. Threads that started beyond it would
// fail in whichever one came short, depending on the timing; fewer of them do the same
// work and meet only what one worker alone would meet.
#ifndef VQR_JOBS_FILE_BUDGET_H
#define VQR_JOBS_FILE_BUDGET_H

// The most workers, 1 .. wanted, for which files open files each can be had now: found by
// taking that many descriptors (of "/", which needs no permission) and giving them back
// at once. One worker is always affordable.
int workersWithFiles(int wanted, int files);

#endif  // VQR_JOBS_FILE_BUDGET_H
