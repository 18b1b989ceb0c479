#pragma once

#include <cstdint>

// Diagnostic reporters: script garbage-collection statistics, assertion reports and trace
// markers. Main thread only.

// Writes one console line with the objects freed by this collection, the time since the
// previous report (measured with the cycle counter) and the running averages of both.
void LogScriptGCStats(int32_t objectsFreed);
// Zeroes the call count, totals and averages; the time of the previous report is kept.
void ResetScriptGCStats();

// Formats the message (at most 4095 characters) and passes it with the title "Enountered
// Assert" and the two values to CoreHooks::mpReportAssert; returns its answer. Without that
// hook the report goes to the platform debug output and the answer is 0.
int ReportAssert(int value1, int value2, const char* format, ...) __attribute__((format(printf, 3, 4)));

// A trace hook at a few points of start-up; it does nothing.
void ProfileMarker(const char* label);
