#pragma once
// The one owner of the fast-path choice. The DLL is built for any i686; the
// decoders and the encoder take a vector path where the processor has one,
// and ask here, never the processor. The processor is asked once; tests and
// fuzzers force the plain paths with one switch.

#if defined(__i386__) || defined(__x86_64__)
#define HORALUX_X86 1
#else
#define HORALUX_X86 0
#endif

// Whether the processor has SSSE3 (false off x86), whatever the switch says.
bool CpuHasSsse3();

// What the fast paths ask: whether they may run now. False while the plain
// paths are forced. SSE2 kernels exist only in builds that allow SSE2 (the
// native x86-64 build), SSSE3 kernels are compiled in any x86 build.
bool CpuUseSse2();
bool CpuUseSsse3();

// Makes every fast path give way to its plain path (true), or lets the
// processor decide again (false, as at load). For tests and fuzzers, which
// check that both paths give the same results.
void CpuForcePlainPaths(bool plain);
