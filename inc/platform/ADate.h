// The calendar date and time record of observation times.
#pragma once

// A calendar date and time on the proleptic Gregorian calendar, read on a
// clock that runs `zone` hours ahead of universal time (0 is UT, 9 is
// Japan Standard Time).
struct tagADATE {
    int year = 0;
    int month = 1;        // 1 to 12
    int day = 1;          // 1 to 31
    int hour = 0;         // 0 to 23
    int minute = 0;       // 0 to 59
    double second = 0.0;  // with the fraction
    double zone = 0.0;    // hours ahead of UT
};
