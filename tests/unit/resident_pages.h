// How many whole pages of a range the system backs right now (resident on
// Unix, committed on Windows): lets a test see memory given back.
#ifndef NYD_TEST_RESIDENT_PAGES_H
#define NYD_TEST_RESIDENT_PAGES_H

#include <cstddef>
#include <cstdint>

// Pages wholly inside [p + from, p + to); SIZE_MAX when the system cannot tell.
size_t residentpages(const uint8_t* p, uint64_t from, uint64_t to);

#endif
