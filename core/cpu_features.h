#pragma once
// What the processor offers beyond the build's baseline, asked once. The DLL
// is built for any i686; the decoders take a faster path where SSSE3 is there.

#if defined(__i386__) || defined(__x86_64__)
#define HORALUX_X86 1
#else
#define HORALUX_X86 0
#endif

// Whether the processor has SSSE3 (false off x86).
bool CpuHasSsse3();
