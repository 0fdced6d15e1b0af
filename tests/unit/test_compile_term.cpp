// Terms: literals, tuples, structures, arrays, names, set, update, call and
// function references.
#include "compile_harness.h"

namespace {

using CompileTerm = CompileTest;

// A tuple literal becomes a table of its elements in order, so [1 "a"] has length 2 with the int
// at index 0 and the string at 1; type strings read as the argument list, then the result.
TEST_F(CompileTerm, TupleLiterals) {
  OK("fun t = [1 \"a\"];;\nfun e = [];;\nfun n = [[1 2] [3]];;");
  EXPECT_EQ("fun [] [I S]", typeof_("t"));
  EXPECT_EQ("fun [] []", typeof_("e"));
  EXPECT_EQ("fun [] [[I I] [I]]", typeof_("n"));
  // VALTOPNT turns the returned value into the table pointer that TABLEN and TABGET read.
  uint32_t t = VALTOPNT(call("t"));
  ASSERT_EQ(2u, TABLEN(t));
  EXPECT_EQ(INTTOVAL(1), TABGET(t, 0));
  EXPECT_EQ("a", str(TABGET(t, 1)));
  EXPECT_EQ(0u, TABLEN(VALTOPNT(call("e"))));
}

// A structure literal builds a table as long as its type's field list, with each field at its
// declared position whatever order the literal names them in.
TEST_F(CompileTerm, StructureLiterals) {
  OK("type P = [x: I y: I z: S];;\n"
     "fun second = [y: 5];;\n"
     "fun all = [z: \"s\" x: 1 y: 2 x: 3];;\n"
     "fun gety p = p.y;;");
  EXPECT_EQ("fun [] P", typeof_("second"));
  EXPECT_EQ("fun [P] I", typeof_("gety"));
  // mktab.b 3 sizes the table by P's three fields, not by the one field written, and y is stored
  // at index 1 because it is declared second.
  EXPECT_EQ(nydasm("mktab.b 3; int.b 5; setstr.b 1; ret"), code("second"));
  uint32_t s = VALTOPNT(call("second"));
  ASSERT_EQ(3u, TABLEN(s));
  // Fields the literal leaves out stay nil.
  EXPECT_EQ(NIL, TABGET(s, 0));
  EXPECT_EQ(INTTOVAL(5), TABGET(s, 1));
  uint32_t a = VALTOPNT(call("all"));
  EXPECT_EQ(INTTOVAL(3), TABGET(a, 0));  // the last store wins
  EXPECT_EQ(INTTOVAL(2), TABGET(a, 1));
  EXPECT_EQ("s", str(TABGET(a, 2)));
  // p.y compiles to a fetch at index 1, so any P passed in answers its second element.
  EXPECT_EQ(INTTOVAL(2), call("gety", {PNTTOVAL(a)}));
}

TEST_F(CompileTerm, ArrayLiteralsAndIndexing) {
  // t.i takes an index from any expression, and t.(1 + 1) shows a parenthesised one: on {1 2 3},
  // sum is 1 + 3 = 4.
  OK("fun a = {1 2 3};;\nfun e = {};;\nfun at t i = t.i;;\nfun sum t = t.0 + t.(1 + 1);;");
  EXPECT_EQ("fun [] tab I", typeof_("a"));
  // The empty array's element type stays open as u0.
  EXPECT_EQ("fun [] tab u0", typeof_("e"));
  EXPECT_EQ("fun [tab u0 I] u0", typeof_("at"));
  EXPECT_EQ(nydasm("rloc.b 0; rloc.b 1; fetch; ret"), code("at"));
  uint32_t a = call("a");
  EXPECT_EQ(INTTOVAL(2), call("at", {a, INTTOVAL(1)}));
  // Index 3 of a three-element array yields nil rather than failing the call.
  EXPECT_EQ(NIL, call("at", {a, INTTOVAL(3)}));
  EXPECT_EQ(INTTOVAL(4), call("sum", {a}));
}

TEST_F(CompileTerm, ScalarLiterals) {
  // In the string, \$ takes a hex code and a bare backslash a decimal one, so both \$41 and \65
  // give 'A'.
  OK("fun s = \"a\\nb\\$41\\65\";;\nfun c = 'z';;\nfun h = 0x7fFF;;\nfun x = <a k=\"v\">t<b/></a>;;\n"
     "fun tag = match x with (XmlTag t -> t.tagName) | (_ -> nil);;");
  EXPECT_EQ("a\nbAA", str(call("s")));
  // A character literal is its code as an int.
  EXPECT_EQ(INTTOVAL('z'), call("c"));
  EXPECT_EQ(INTTOVAL(0x7fff), call("h"));
  // An XML literal is typed Xml, and the match pulls the tag name "a" from its XmlTag case.
  EXPECT_EQ("fun [] Xml", typeof_("x"));
  EXPECT_EQ("a", str(call("tag")));
  // A literal is made once and pushed by reference.
  EXPECT_EQ(call("s"), call("s"));
}

// Two equal literals in one function still get separate globals slots, 0 and 1, so slots are
// counted per occurrence, not per distinct value.
TEST_F(CompileTerm, EveryLiteralOccurrenceTakesAGlobalsSlot) {
  OK("fun f = [\"a\" \"a\"];;");
  EXPECT_EQ(nydasm("rglobv.b 0; rglobv.b 1; deftab.b 2; ret"), code("f"));
  EXPECT_EQ(2u, TABLEN(globalstuple("f")));
}

TEST_F(CompileTerm, GlobalsIndexCrossing255UsesTheStackForm) {
  std::string decls, body;
  // The loop declares 257 variables, g0 to g256, so the tuple's references run past the last index
  // a byte operand holds.
  for (int i = 0; i <= 256; i++) {
    decls += "var g" + std::to_string(i) + " = " + std::to_string(i) + ";;\n";
    body += " g" + std::to_string(i);
  }
  OK(decls + "fun f = [" + body + "];;\nfun s = [" + body + " \"x\"];;");
  std::string bytes = code("f");
  // g255 still uses rglob.b 255, while g256 pushes its index with int and uses operand-less rglob;
  // deftab's count 257 takes the same stack form.
  std::string tail = nydasm("rglob.b 255; int 256; rglob; int 257; deftab; ret");
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(tail, bytes.substr(bytes.size() - tail.size()));
  EXPECT_EQ(257u, TABLEN(globalstuple("f")));
  uint32_t t = VALTOPNT(call("f"));
  EXPECT_EQ(INTTOVAL(256), TABGET(t, 256));
  EXPECT_EQ(INTTOVAL(255), TABGET(t, 255));
  std::string s = code("s");
  // The "x" literal takes globals slot 257 after the 257 variable references, and the tuple of 258
  // is built the same way.
  std::string stail = nydasm("int 257; rglobv; int 258; deftab; ret");
  EXPECT_EQ(stail, s.substr(s.size() - stail.size()));
  EXPECT_EQ("x", str(TABGET(VALTOPNT(call("s")), 257)));
}

TEST_F(CompileTerm, CallsOfCompiledFunctionsAndNatives) {
  OK("fun twice x = x * 2;;\nfun f x = twice x;;\nfun g l = hd l;;");
  // The argument is pushed, then the callee from globals slot 0, then exec runs it.
  EXPECT_EQ(nydasm("rloc.b 0; rglob.b 0; exec; ret"), code("f"));
  std::string g = code("g");
  // The 8 bytes are rloc.b 0 (2), the execn opcode (1), a 4-byte operand and ret (1).
  ASSERT_EQ(8u, g.size());
  EXPECT_EQ(nydasm("rloc.b 0"), g.substr(0, 2));
  EXPECT_EQ(static_cast<char>(OPexecn), g[2]);
  // The operand is the native's pointer taken from the REF_VAL entry of its reference; memcpy
  // reads it from unaligned bytes.
  uint32_t hd = VALTOPNT(TABGET(c->searchref(sys, "hd"), REF_VAL));
  uint32_t operand;
  memcpy(&operand, g.data() + 3, 4);
  EXPECT_EQ(hd, operand);
  EXPECT_EQ(1u, TABLEN(globalstuple("g")));  // the native takes an index all the same
  EXPECT_EQ(14, calli("f", {7}));
  // hd takes the whole list 4 :: 5 :: nil as its one argument, giving 4.
  OK("fun g = hd 4 :: 5 :: nil;;");
  EXPECT_EQ(4, calli("g"));
}

TEST_F(CompileTerm, ArgumentsAreWholeExpressions) {
  // add a + b c parses as add (a + b) c, so with 3, 4, 5 the result is (3 + 4) + 5 = 12.
  OK("fun add a b = a + b;;\nfun f a b c = add a + b c;;");
  EXPECT_EQ(12, calli("f", {3, 4, 5}));
}

TEST_F(CompileTerm, Constructors) {
  OK("type C = Red | Rgb [I I I] | Named S;;\nfun r = Red;;\nfun g = Rgb [1 2 3];;\nfun n = Named \"x\";;");
  // A constructor with no argument is a one-element table holding its tag, 0 for Red as the first
  // case.
  EXPECT_EQ(nydasm("int 0; deftab.b 1; ret"), code("r"));
  EXPECT_EQ("fun [] C", typeof_("g"));
  uint32_t r = VALTOPNT(call("r"));
  ASSERT_EQ(1u, TABLEN(r));
  EXPECT_EQ(INTTOVAL(0), TABGET(r, 0));
  uint32_t g = VALTOPNT(call("g"));
  ASSERT_EQ(2u, TABLEN(g));
  EXPECT_EQ(INTTOVAL(1), TABGET(g, 0));
  // Rgb's tuple sits at index 1 after tag 1, and its third element is 3.
  EXPECT_EQ(INTTOVAL(3), TABGET(VALTOPNT(TABGET(g, 1)), 2));
  EXPECT_EQ(0u, TABLEN(globalstuple("g")));  // constructors take no globals slot
  // A constructor's argument is type-checked against its declaration.
  EXPECT_EQ(MTLERR_TYPE, compile("type C = A I;; fun f = A \"s\";;"));
}

TEST_F(CompileTerm, SetForms) {
  OK("var v = 1;;\n"
     "type P = [x: I y: I];;\n"
     "fun setv n = set v = n;;\n"
     "fun getv = v;;\n"
     "fun setl n = let 0 -> x in (set x = n + 1; x);;\n"
     "fun setf p = set p.y = 9;;\n"
     "fun seta t i = set t.i = 5;;\n"
     "fun setn m i j = set m.(i).(j) = 7;;\n"
     "fun setp m = set m.(0).y = 3;;");
  // Setting a global pushes its slot index, then the value, then sglob2; the set's result is the
  // value, as setv 8 returning 8 shows.
  EXPECT_EQ(nydasm("int.b 0; rloc.b 0; sglob2; ret"), code("setv"));
  EXPECT_EQ(nydasm("rloc.b 0; rloc.b 1; int.b 5; store; ret"), code("seta"));
  // A field target compiles to its constant index, here 1 for y.
  EXPECT_EQ(nydasm("rloc.b 0; int.b 1; int.b 9; store; ret"), code("setf"));
  // In a chain of indexes every step but the last is fetched, and only the last is stored into.
  EXPECT_EQ(nydasm("rloc.b 0; rloc.b 1; fetch; rloc.b 2; int.b 7; store; ret"), code("setn"));
  EXPECT_EQ(nydasm("rloc.b 0; int.b 0; fetch; int.b 1; int.b 3; store; ret"), code("setp"));
  EXPECT_EQ(8, calli("setv", {8}));
  EXPECT_EQ(8, calli("getv"));
  // A let-bound local can be set: 4 + 1 = 5.
  EXPECT_EQ(5, calli("setl", {4}));
  OK("type P = [x: I y: I];;\nfun main = let [x: 1 y: 2] -> p in (set p.y = 9; p.y + p.x);;\n"
     "fun arr = let {1 2 3} -> t in (set t.1 = 5; set t.7 = 1; t.1);;");
  EXPECT_EQ(10, calli("main"));
  EXPECT_EQ(5, calli("arr"));
}

TEST_F(CompileTerm, SetErrors) {
  EXPECT_EQ(MTLERR_TYPE, compile("fun f = let [1 2] -> x in set x.0 = 5;;"));  // indexing needs an array
  // A function name is not a settable reference, and the error names the token found.
  EXPECT_EQ(MTLERR_SN, compile("fun g = 1;; fun f = set g = 2;;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : reference expected (found 'g')\n")) << out;
  EXPECT_EQ(MTLERR_SN, compile("fun f = set 1 = 2;;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : reference expected (found '1')\n")) << out;
  EXPECT_EQ(MTLERR_SN, compile("fun f = set"));
  EXPECT_NE(std::string::npos, out.find("Compiler : reference expected (found EOF)\n")) << out;
  // A dot with nothing after it reports the ';;' it met instead.
  EXPECT_EQ(MTLERR_SN, compile("fun f x = set x.;;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : unexpected term ';;'\n")) << out;
  // The assigned value must match the variable's type.
  EXPECT_EQ(MTLERR_TYPE, compile("var v = 1;; fun f = set v = \"s\";;"));
}

TEST_F(CompileTerm, Update) {
  OK("fun two t = update t with [_ 7];;\n"
     "fun nested t = update t with [[_ 4] 5];;\n"
     "fun main = let [1 2] -> t in let two t -> u in [t == u u];;");
  // _ leaves that element alone, so only index 1 is updated.
  EXPECT_EQ(nydasm("rloc.b 0; int.b 7; update.b 1; ret"), code("two"));
  // The nested pattern dups the table, fetches element 0, updates it, drops that inner result,
  // then updates the outer table at index 1.
  EXPECT_EQ(nydasm("rloc.b 0; dup; fetch.b 0; int.b 4; update.b 1; drop; int.b 5; update.b 1; ret"), code("nested"));
  // The element under _ keeps an open type, u0.
  EXPECT_EQ("fun [[u0 I]] [u0 I]", typeof_("two"));
  uint32_t r = VALTOPNT(call("main"));
  EXPECT_EQ(INTTOVAL(1), TABGET(r, 0));  // changed in place
  EXPECT_EQ(INTTOVAL(7), TABGET(VALTOPNT(TABGET(r, 1)), 1));
  // The pattern has two elements and the tuple three, so the types do not unify.
  EXPECT_EQ(MTLERR_TYPE, compile("fun f = update [1 2 3] with [_ 7];;"));
  EXPECT_EQ(MTLERR_SN, compile("fun f t = update t with [1"));
  EXPECT_NE(std::string::npos, out.find("Compiler : ']' expected (found EOF)\n")) << out;
}

TEST_F(CompileTerm, CallOfFunctionValues) {
  OK("fun add a b = a + b;;\n"
     "fun viaList f = call f [1 2];;\n"
     "fun viaTuple f t = call f t;;\n"
     "fun main = [viaList #add viaTuple #add [3 4] call nil [1 2]];;");
  // With a literal argument list the values are pushed and callr.b names their count; with a tuple
  // value, plain call takes it whole.
  EXPECT_EQ(nydasm("rloc.b 0; int.b 1; int.b 2; callr.b 2; ret"), code("viaList"));
  EXPECT_EQ(nydasm("rloc.b 0; rloc.b 1; call; ret"), code("viaTuple"));
  EXPECT_EQ("fun [fun [I I] u0] u0", typeof_("viaList"));
  uint32_t r = VALTOPNT(call("main"));
  EXPECT_EQ(INTTOVAL(3), TABGET(r, 0));
  EXPECT_EQ(INTTOVAL(7), TABGET(r, 1));
  // Calling nil yields nil.
  EXPECT_EQ(NIL, TABGET(r, 2));
  // One argument for a two-argument function is a type error.
  EXPECT_EQ(MTLERR_TYPE, compile("fun add a b = a + b;; fun f = call #add [1];;"));
}

TEST_F(CompileTerm, FunctionReferences) {
  OK("fun id x = x;;\nfun self = #self;;\nfun pair = [#id #id];;\nfun nat = #hd;;");
  // #self inside self is just a read of its own globals slot.
  EXPECT_EQ(nydasm("rglob.b 0; ret"), code("self"));
  EXPECT_EQ("fun [] r0", typeof_("self"));  // its result is itself
  // Each #id reference gets its own fresh type variables, u0 and u1.
  EXPECT_EQ("fun [] [fun [u0] u0 fun [u1] u1]", typeof_("pair"));
  EXPECT_EQ(fn("id"), TABGET(VALTOPNT(call("pair")), 0));
  // A reference to a native yields the value stored in its REF_VAL entry.
  EXPECT_EQ(TABGET(c->searchref(sys, "hd"), REF_VAL), call("nat"));
  // # accepts only function names, not variables.
  EXPECT_EQ(MTLERR_SN, compile("var g = 1;; fun f = #g;;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : function name expected (found 'g')\n")) << out;
  EXPECT_EQ(MTLERR_SN, compile("fun f = #"));
  EXPECT_NE(std::string::npos, out.find("Compiler : function name expected (found EOF)\n")) << out;
}

TEST_F(CompileTerm, DynamicFunctionReferenceSearchesAtRunTime) {
  OK("fun inc x = x + 1;;\n"
     "var amb = 0;;\n"
     "fun look name env = #{name env fun [I] I};;\n"
     "fun use name env = call (look name env) [41];;");
  // #{name env type} pushes the name, the environment and the type literal from globals slot 0,
  // and search looks the name up when the code runs.
  EXPECT_EQ(nydasm("rloc.b 0; rloc.b 1; rglobv.b 0; search; ret"), code("look"));
  EXPECT_EQ("fun [S Env] fun [I] I", typeof_("look"));
  uint32_t env = PNTTOVAL(pkg);
  // pushstring leaves the string on the machine stack, where get(0) reads it; the drop(3) below
  // pops the three pushed here.
  ASSERT_EQ(0, m->pushstring("inc"));
  uint32_t inc = m->get(0);
  EXPECT_EQ(fn("inc"), call("look", {inc, env}));
  EXPECT_EQ(INTTOVAL(42), call("use", {inc, env}));
  ASSERT_EQ(0, m->pushstring("amb"));
  EXPECT_EQ(NIL, call("look", {m->get(0), env}));  // a variable is not a function
  ASSERT_EQ(0, m->pushstring("nothing"));
  // A failed lookup gives nil, and calling nil gives nil as well.
  EXPECT_EQ(NIL, call("use", {m->get(0), env}));
  m->drop(3);
  // The name must be a string.
  EXPECT_EQ(MTLERR_TYPE, compile("fun f = #{1 nil fun [I] I};;"));
  EXPECT_EQ(MTLERR_SN, compile("fun f e = #{\"a\" e fun [I] I;;", 1 | 8));
}

TEST_F(CompileTerm, NameErrors) {
  EXPECT_EQ(MTLERR_SN, compile("fun f = nope;;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : unknown label 'nope'\n")) << out;
  // A field label is not a value name.
  EXPECT_EQ(MTLERR_SN, compile("type T = [a];; fun f = a;;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : unknown label 'a'\n")) << out;
  EXPECT_EQ(MTLERR_SN, compile("fun f t = t.;;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : unexpected term ';;'\n")) << out;
  EXPECT_EQ(MTLERR_SN, compile("fun f t = t."));
  EXPECT_NE(std::string::npos, out.find("Compiler : expression or field name expected (found EOF)\n")) << out;
  EXPECT_EQ(MTLERR_SN, compile("fun f = [1 2"));
  EXPECT_NE(std::string::npos, out.find("Compiler : ']' expected (found EOF)\n")) << out;
  EXPECT_EQ(MTLERR_SN, compile("fun f = {1 2"));
  EXPECT_NE(std::string::npos, out.find("Compiler : '}' expected (found EOF)\n")) << out;
  // After a labelled field, a bare value is not allowed, so ']' is expected.
  EXPECT_EQ(MTLERR_SN, compile("type P = [x y];; fun f = [x: 1 2];;"));
  EXPECT_NE(std::string::npos, out.find("Compiler : ']' expected (found '2')\n")) << out;
  EXPECT_EQ(MTLERR_SN, compile("type P = [x y];; fun f = [x: 1"));
  EXPECT_NE(std::string::npos, out.find("Compiler : ']' expected (found EOF)\n")) << out;
  // Fields of two different structure types cannot meet in one literal.
  EXPECT_EQ(MTLERR_TYPE, compile("type P = [x y];; type Q = [z];; fun f = [x: 1 z: 2];;"));
  // Array elements must share one type, so an int and a float clash.
  EXPECT_EQ(MTLERR_TYPE, compile("fun f = {1 2.0};;"));
}

}  // namespace
