// Preloaded into the real program by the crash tests: iconv_open to CP437
// writes through a null pointer, a real fault in the program's process at
// the moment a print job in that code page is made; any other opening is
// iconv's own.
#include <dlfcn.h>
#include <iconv.h>
#include <strings.h>

extern "C" iconv_t iconv_open(const char* to, const char* from) {
  if (strcasecmp(to, "CP437") == 0) {
    // Read back through a volatile, so that no compiler sees the null and makes it a trap.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
  using Open = iconv_t (*)(const char*, const char*);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
  return real(to, from);
}
