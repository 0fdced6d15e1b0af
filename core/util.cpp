#include "util.h"

#include "memory.h"

Util::Util(Memory* mem) : m(mem) {}

Util::~Util() {}

int Util::start() { return 0; }

void Util::stop() {}
