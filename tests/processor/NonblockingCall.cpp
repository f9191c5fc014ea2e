// Compiled by clang with -fsanitize=realtime: everything called from here, whichever
// compiler built it, runs in a real-time context that the sanitizer's runtime watches.
void callNonblocking (void (*function) (void*), void* context) [[clang::nonblocking]]
{
    function (context);
}
