/* A stand-in for an SSL library that lacks most entry points: loading it succeeds, and the first
   call of a function it does not export must fail with the "not linked" error. */
#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

EXPORT int SSL_library_init(void) { return 1; }
