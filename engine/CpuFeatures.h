#pragma once

namespace Orv
{

/** Whether the processor this runs on has AVX2. The vector passes built for it are chosen
    once, at load time, from this answer; any other machine takes the four-lane paths. */
inline bool cpuHasAvx2() noexcept
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
   #else
    return false;
   #endif
}

} // namespace Orv
