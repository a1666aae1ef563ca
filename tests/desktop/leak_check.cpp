// The GL driver's threads keep dynamic TLS that GCC 12's LeakSanitizer reads out of range when it
// checks for leaks at exit: its tracer then crashes, depending on memory layout. The window suite
// leaves that one check out; AddressSanitizer still checks every access of the window code, and
// every other suite keeps the leak check.
extern "C" int __lsan_is_turned_off() { return 1; }
