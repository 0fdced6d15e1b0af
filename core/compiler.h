// Compiler: symbol tables (packages, references, labels), native
// registration and type graphs with unification.
//
// Everything the compiler builds lives in the collected heap and is reached
// through the value stack while it is being made. Conventions of this class:
// - packages, references and type nodes are passed as block addresses;
//   searches answer a block address, 0 when nothing matches (except
//   searchbytype, which answers a value word, nil when nothing matches);
// - label lists are identified by the stack index (depth from the stack's
//   start) of the slot that holds their head, since the stack may move;
// - operations that make values push them and answer 0 or a negative code:
//   -1 out of memory, -6 wrong type text, -7 types that do not unify.
#ifndef NYD_COMPILER_H
#define NYD_COMPILER_H

#include <cstdint>

#include "funrecord.h"
#include "memory.h"

class Parser;
class Prodbuffer;

// Package: [name, hash table, parent package]. The hash table has 2^bits
// buckets and one more slot that heads the list of all its references.
constexpr int PACK_NAME = 0;
constexpr int PACK_HASH = 1;
constexpr int PACK_PARENT = 2;
constexpr int PACK_LENGTH = 3;
constexpr int PACK_SYSTEMBITS = 8;
constexpr int PACK_FILEBITS = 4;
// A compiled package doubles its buckets whenever it holds more than
// PACK_LOAD references a bucket, up to 2^PACK_MAXBITS buckets, so that a
// lookup walks a short bucket however long the source.
constexpr int PACK_LOAD = 2;
constexpr int PACK_MAXBITS = 20;

// Reference: one declared name.
constexpr int REF_NAME = 0;     // string; nil for a type
constexpr int REF_VAL = 1;      // value (see the registration codes)
constexpr int REF_CODE = 2;     // registration code (int)
constexpr int REF_TYPE = 3;     // type node
constexpr int REF_NEXT = 4;     // next reference of the same bucket
constexpr int REF_NEXTALL = 5;  // next reference of the package's list
constexpr int REF_PACKAGE = 6;  // the package (value word)
constexpr int REF_LENGTH = 7;

// Registration codes; 0 and above is a function of that arity.
constexpr int CODE_TYPE = -1;       // abstract type
constexpr int CODE_VAR = -2;        // variable or constant
constexpr int CODE_SUM = -3;        // sum type
constexpr int CODE_STRUCT = -4;     // structure
constexpr int CODE_EMPTYTYPE = -5;  // type declared without a definition yet
constexpr int CODE_FIELD = -6;      // structure field
constexpr int CODE_CONS = -7;       // constructor with an argument
constexpr int CODE_CONS0 = -8;      // constructor without argument

// Label: [name, value, data, next].
constexpr int LABEL_NAME = 0;
constexpr int LABEL_VAL = 1;
constexpr int LABEL_DATA = 2;
constexpr int LABEL_NEXT = 3;
constexpr int LABEL_LENGTH = 4;

// Type node: [kind, link, copy slot, children...].
constexpr int TYPEHEADER_CODE = 0;
constexpr int TYPEHEADER_ACTUAL = 1;  // nil while the node is its own representative
constexpr int TYPEHEADER_COPY = 2;    // nil at rest
constexpr int TYPEHEADER_LENGTH = 3;  // first child slot
constexpr int TYPECORE_PARAMS = 3;    // named node: nil or the table of parameter types
constexpr int TYPECORE_NAME = 4;      // named node: the name string
constexpr int TYPEREC_N = 3;          // recursion node: the int N

// Type node kinds.
constexpr int TYPENAME_UNDEF = 0;  // u: type variable
constexpr int TYPENAME_FUN = 1;    // slot 3 argument part, slot 4 result
constexpr int TYPENAME_LIST = 2;
constexpr int TYPENAME_TUPLE = 3;
constexpr int TYPENAME_TAB = 4;
constexpr int TYPENAME_WEAK = 5;  // w: weak variable
constexpr int TYPENAME_CORE = 6;  // declared (named) type
constexpr int TYPENAME_REC = 7;   // r: recursion node

// Standard types tuple.
constexpr int STDTYPE_I = 0;
constexpr int STDTYPE_F = 1;
constexpr int STDTYPE_S = 2;
constexpr int STDTYPE_ENV = 3;
constexpr int STDTYPE_XML = 4;
constexpr int STDTYPE_CONS = 5;   // fun[u0 list u0]list u0
constexpr int STDTYPE_INDEX = 6;  // fun[tab u0 I]u0
constexpr int STDTYPE_CALL = 7;   // fun[fun u0 u1 u0]u1
constexpr int STDTYPE_LENGTH = 8;

// Type texts nested deeper than this are refused: they come from source
// text, and parsing, copying and printing recurse once per level.
constexpr int TYPE_MAXDEPTH = 256;

// Unification builds types of any depth from source text (each function may
// nest the type of the one before), and unification, copies, weak variables
// and printing recurse once per level of a graph. A walk that goes deeper
// than this fails with -7 ("Compiler : type too deep"; printing stops with
// "..."), so that the native stack is never exhausted: at about 300 bytes a
// level in a sanitized debug build, 4096 levels stay near 1.2 MiB, on top of
// the compiler's own nesting (COMPILE_MAXDEPTH, about 1.7 MiB there).
constexpr int TYPE_MAXNEST = 4096;

// One top-level declaration may make at most this many type nodes; past it
// the compilation fails with -7 ("Compiler : type too large"). Each
// declaration may pair two instances of the type of the one before (f1 x =
// [(f0 x) (f0 x)], f2 the same of f1, ...), so a few hundred bytes of text
// can ask for a type that doubles at every line, which the depth bound does
// not stop. The count starts again at each declaration, so that a long
// program is bounded by memory only: the project's declarations make under
// 1,000 nodes, its compiler tests of very wide source about 30,000; a
// million nodes is some 30 MB of heap.
constexpr int TYPE_MAXNODES = 1000000;

// Natives tables: values[i] is a function address for a function entry
// (code >= 0) and a value word otherwise.
typedef intptr_t NATIVEVAL;
inline NATIVEVAL NATIVEFUN(NATIVE f) { return reinterpret_cast<NATIVEVAL>(f); }

class Compiler {
 public:
  Memory* m;
  uint32_t systempackage = NIL;  // value word
  uint32_t stdtypes = 0;         // standard types tuple (block address; rooted)
  Prodbuffer* bc;                // bytecode of the function being compiled
  Prodbuffer* brk;               // message lines
  Parser* parser = nullptr;      // lexer of the current compilation
  uint32_t newpackage = 0;       // current package (block address)
  int newrefs = 0;               // references entered into it
  uint32_t newref = 0;           // current reference (block address)
  int globals = 0;               // stack index of the global labels' head
  int locals = 0;                // stack index of the local labels' head
  int nblocals = 0;              // locals of the function being compiled

  explicit Compiler(Memory* mem);
  ~Compiler();
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  // Builds the system package (left pushed and rooted), registers the
  // standard natives tables and makes the standard types tuple.
  int start();
  void stop() {}
  uint32_t getsystempackage() const { return systempackage; }
  uint32_t stdtype(int i) const;  // block address of a standard type

  // ---- packages and references (package.cpp) ----
  static int hash(const char* name);  // 0-255
  static uint32_t namekey(const char* name);  // hash() in the low 8 bits
  static uint32_t bucketof(uint32_t table, uint32_t key);
  int createpackage(const char* name, int bits);  // pushes it; parent nil
  void addreftopackage(uint32_t ref, uint32_t package);
  void enterref(uint32_t ref);  // into the current package, which may grow
  void growpackage(uint32_t package);
  uint32_t searchref(uint32_t package, const char* name);
  uint32_t searchtype(uint32_t package, const char* name);
  uint32_t searchemptytype(uint32_t package, const char* name);
  uint32_t searchbytype(uint32_t package, uint32_t type);  // value word

  // ---- label lists (labels.cpp) ----
  int addlabel(int list, const char* name, uint32_t value, uint32_t data);
  int nblabels(int list);
  void removenlabels(int list, int n);
  int searchlabel_byname(int list, const char* name, uint32_t* value, uint32_t* data);
  int searchlabel_byval(int list, uint32_t value, const char** name);
  uint32_t tuplefromlabels(int list);  // not pushed; 0 when out of memory

  // ---- natives registration (natives.cpp, stdlib_*.cpp) ----
  int addnative(int nb, const char* const* names, const NATIVEVAL* values, const int* codes,
                const char* const* types, void* context);
  int addstdlibcore();
  // The standard library's tables (stdlib/), registered by start in this
  // order after the core table.
  int addstdlibfloat();
  int addstdlibstr();
  int addstdlibbuf();
  int addstdlibfiles();
  int addstdlibbignums();

  // ---- type nodes and unification (types.cpp) ----
  int createnodetype(int kind);
  int createnodetuple(int n);
  int createnodetupleval(int n);
  int createnodetypecore(uint32_t name);  // name: a string value, shared
  int createnodetypecore(const char* name);
  uint32_t actualtype(uint32_t node);
  uint32_t argsfromfun(uint32_t node);
  int unif(uint32_t a, uint32_t b);
  int recunif(uint32_t a, uint32_t b);
  int unifbigger(uint32_t a, uint32_t b);     // b must be an instance of a
  int recunifbigger(uint32_t a, uint32_t b);  // same, without the final report
  int unif_argfun();
  int restoreactual(uint32_t a, uint32_t b, uint32_t linka, uint32_t linkb, int code);
  int copytype(uint32_t node);
  void recresetcopy(uint32_t node);
  int recgoweak(uint32_t node);  // 0, or -7 for a type too deep
  int typenest = 0;              // levels of the type walk under way
  // Type nodes made by the declaration under way, and the most it may make
  // (0 when no compilation is under way: the types of natives and the
  // run-time copies of compiled types are not counted).
  int typenodes = 0;
  int typenodelimit = 0;
  int typenodemax = TYPE_MAXNODES;  // the limit of each declaration

  // ---- type text (typeparse.cpp) ----
  int parsegraph(Parser* p, uint32_t package, int noparam, int depth, int labels, int inargs, int* rec);
  int creategraph(Parser* p, uint32_t package, int noparam, int labels);
  int creategraph(Parser* p, uint32_t package, int noparam);
  int creategraph(const char* text, uint32_t package, int noparam);
  int parse_rnode(uint32_t root);

  // ---- printing (typeprint.cpp) ----
  int echograph(Prodbuffer* out, uint32_t node);
  void echonode(int kind, uint32_t node);

  // ---- compilation (compile_*.cpp) ----
  // Source text drives a recursive descent; nesting deeper than this many
  // levels (parentheses, terms, patterns, unary operators, ifdef blocks) is
  // a syntax error, so that hostile source cannot exhaust the native stack.
  static constexpr int COMPILE_MAXDEPTH = 1000;
  int depth = 0;  // current nesting of the recursive descent
  // Lengths of the two label lists of the function being compiled, kept
  // here so that a new entry costs no walk of its list.
  int nbglobalnames = 0;
  int nblocalnames = 0;

  // Declarations and the compile entry (compile_decl.cpp).
  int gocompile(int flag);  // stack: parent, file name (0) or text (1) -> package
  int parsefile(int flag);
  int parsefun();
  int parsetype();
  int parsesum(uint32_t typeref, int node, int params);
  int parsestruct(uint32_t typeref, int node, int params);
  int parsevar();
  int parseproto();
  int parseifdef(int flag);
  int skipifdef();
  int fillproto(uint32_t package, uint32_t ref);
  int uncipher(char* text, int size);  // uncipher.cpp

  // Expressions (compile_expr.cpp): each pushes the construct's type.
  int parseprogram();
  int parseexpression();
  int parsearithm();
  int parsea1();
  int parsea2();
  int parsea3();
  int parsea4();
  int parsea5();
  int parsea6();
  void bcint_byte_or_int(int n);
  void bc_byte_or_int(int n, int opbyte, int opstack);
  int bcjump(int op);       // emits op with a placeholder; answers its offset
  void bcpatch(int at);     // the placeholder at `at` := the current offset
  void bcgoto(int op, int target);
  int expected(const char* what, const char* token);  // "... expected (found ...)", -6
  int syntaxerror(const char* format, const char* token);
  int toodeep();
  int decimalliteral(const char* digits, bool negative, int* value);  // -6 when out of range
  int pushstdtype(int i) { return m->push(TABGET(stdtypes, static_cast<uint32_t>(i))); }
  uint32_t typeat(int i) { return VALTOPNT(m->get(i)); }  // type node at stack depth i
  int echotypeline(const char* prefix, const char* name, uint32_t type, const char* suffix);

  // Terms (compile_term.cpp).
  int parseterm();
  int parseref(const char* name);
  int parsecallfun(uint32_t ref, int index, int arity);
  int parsegetpoint();
  int parsesetpoint(int local, int index, int* opstore);
  int parseset();
  int parseupdate();
  int parseupdatevals();
  int parsecall();
  int parsepntfun();
  int parselink();
  int parsefields();
  int pushdeclref(int nameindex, int code);
  int parsetupleliteral();
  int parseelements(int* n);
  int parsearrayliteral();
  int createnodetabvar();
  int parseliteral();  // the value on the stack top becomes a globals entry
  int globalindex(const char* name, uint32_t ref);  // index in the globals labels, entered if new

  // Control terms and patterns (compile_control.cpp).
  int parseif();
  int parsewhile();
  int parsefor();
  int parselet();
  int parsematch();
  int parsematchcons(int* end);
  int parselocals();
  int addlocal(const char* name, uint32_t type, int* slot);
  void removelocals(int count);

  // Compile-time evaluation of var initialisers (compile_init.cpp): each
  // level leaves a (value, type) pair.
  int parseval();
  int parseval3();
  int parseval4();
  int parseval5();
  int parseval6();
  int parseval7();

 private:
  uint32_t* stackslot(int index) { return m->stack.base + index; }
  int stackindex() const { return m->stack.depth(); }
  int typeerror(const char* format, const char* arg);
  int typeerror(const char* format, int a, int b);
  void leafline(uint32_t r, const char* middle, uint32_t s);
  int reportunif(int code, uint32_t a, uint32_t b, const char* middle);
  int reccopytype(uint32_t node);
  int typetoodeep();
  uint32_t newtypenode(int slots, int kind, int* k);
  int parsecore(Parser* p, uint32_t package, uint32_t ref, int noparam, int depth, int labels, int inargs, int* rec);
  int parsetuple(Parser* p, uint32_t package, int noparam, int depth, int labels, int inargs, int* rec);
  int parsefun(Parser* p, uint32_t package, int noparam, int depth, int labels, int inargs, int* rec);
  int rnodewalk(uint32_t node, int pathbase);
  int echorec(Prodbuffer* out, uint32_t node, int labels, int pathbase);
  uint32_t searchbucket(uint32_t package, const char* name, int wantcode, bool types);
};

#endif
