#pragma once

// The start touches a few megabytes of fresh heap (widgets, the window's backing store),
// each 4 KiB page faulted in on its first touch. Called first thing in main(): the heap
// grows once by a large reserve that
// the kernel may back with huge pages, and large blocks come from that reserve instead of
// fresh mappings of their own. Harmless where huge pages are off: the reserve is then
// faulted in page by page as before.
//
// Measured with bench_app_startup's child against the same binary without this call,
// paired in one run (200 rounds, shared 8-core machine, THP "madvise"): the start to the
// shown window is about 1.1 ms shorter (95% interval 0.6 to 1.5 ms, of about 39 ms), with
// 1.4 ms less CPU and some 600 fewer page faults. Each part is needed for that: without
// the large-block threshold the window's backing store is mapped apart and the gain is
// gone, and the threshold and pad without the huge-page advice gain nothing. A block that
// filled the heap's small-page stretch below the advised range measured no gain of its
// own (0.2 ms, within the noise) and is not kept.
void ReserveStartupHeap();
