// Function records: the table behind every function value.
//
// Compiled functions and natives share one layout; slot 1 tells them apart
// (nil for a native). A native's slot 2 is a raw block holding the machine
// address of its NATIVE function, and slot 3 the int index of its context in
// the Memory's context table, so no machine pointer ever sits in a table.
#ifndef NYD_FUNRECORD_H
#define NYD_FUNRECORD_H

constexpr int FUN_NBARGS = 0;    // arity: arguments the caller pushes (int)
constexpr int FUN_NBLOCALS = 1;  // frame variables (int); nil for a native
constexpr int FUN_BC = 2;        // bytecode string, or the native entry
constexpr int FUN_GLOBALS = 3;   // globals tuple, or INTTOVAL(context index)
constexpr int FUN_BOUND = 4;     // bound-values list (nil when none)
constexpr int FUN_REF = 5;       // the function's reference
constexpr int FUN_LENGTH = 6;

#endif
