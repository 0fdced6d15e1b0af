// Registration of the core natives tables that live in their own files.
// Compiler::addstdlibcore calls them in the fixed order of the core tables.
#ifndef NYD_STDLIB_CORE_H
#define NYD_STDLIB_CORE_H

class Compiler;

int coreaddxml(Compiler* c);  // the Xml sum type and the Tag structure
int coreaddsys(Compiler* c);     // printing, time, log mask, stops, memory statistics
int coreaddfixarg(Compiler* c);  // fixarg1 to fixarg16
int coreaddenv(Compiler* c);     // run-time compilation, packages, references, types

#endif
