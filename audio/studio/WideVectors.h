#pragma once
// QUILLOP_WIDE_VECTORS before a function builds it twice on x86-64 Linux:
// for AVX2 and for the baseline, the one to run chosen once at load time
// by what the processor has. The synthesis loops are written to vectorise;
// eight lanes do the same sums as four, in the same order (the build keeps
// multiplies and adds apart), so every processor hears the same samples,
// and elsewhere (the browser) the baseline is the only build.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLOP_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QUILLOP_WIDE_VECTORS
#endif
