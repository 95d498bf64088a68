/*
 * Pairs the clock's second with a counter kept in static variables without a lock; three TimeStamp
 * calls within one second give counts 0, 1, 2.
 */
#include "core/time_stamp.h"

#include <ctime>

void TimeStamp(long *seconds, long *count)
{
    static long lastSecond = -1;
    static long sameSecond = 0;
    long now = static_cast<long>(std::time(nullptr));
    if (now == lastSecond) {
        ++sameSecond;
    } else {
        lastSecond = now;
        sameSecond = 0;
    }
    *seconds = now;
    *count = sameSecond;
}

void UniqueStamp(long *seconds, long *serial)
{
    static long next = 0;
    *seconds = static_cast<long>(std::time(nullptr));
    *serial = ++next;
}
