// Time stamps in whole seconds of the system clock.
#ifndef VORN_CORE_TIME_STAMP_H
#define VORN_CORE_TIME_STAMP_H

// The current second, and how many earlier calls fell in the same second.
void TimeStamp(long *seconds, long *count);
// The current second, and a serial that grows by one with every call (from 1).
void UniqueStamp(long *seconds, long *serial);

#endif
