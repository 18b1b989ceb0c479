# Lua 5.1.5 as the engine runs it: Debian's lua5.1 source tarball
# (fetched by scripts/setup into third_party/lua5.1/, never committed), its src/ copied into
# the build tree with our edits applied, built as the static library `lua51`.
#
# The edits, each checked to apply exactly once (a different tarball stops the configure step):
# - numbers are 32-bit floats: scanned with strtof, printed with "%.14g" of the float;
# - conversions of numbers to int and lua_Integer saturate (NaN gives 0) instead of being
#   undefined outside the target's range; string.format's integer conversions, os.date and
#   os.difftime take their integers through them instead of casting the number;
# - == and lua_equal of a table on the left and a value of another type call the table's
#   "__eq" and take the truth of its result (stock Lua answers false without asking);
# - luaL_loadfile hands every file to the loader set with luaL_setloadfilehook (the engine's
#   file system) and never reads the disk itself; without a loader it fails with LUA_ERRFILE;
# - a panic function that returns aborts instead of exiting: the engine's never returns;
# - lua_runlevel tells how many protected runs (pcall, resume, load, close) are in progress, so
#   that a panic can tell whether it jumped over any; lua_runcount moves on whenever the
#   outermost one starts or ends, so a count hook can tell one run from the next;
# - "__gc" metamethods and error handlers run with hooks on, also when a hook started them, so
#   one that loops meets the count hook like any other code; a "__gc" runs protected, and its
#   error goes to the function set with lua_setgcerrorf instead of out of the allocation that
#   started the collection;
# - pattern matching calls the thread's count hook every 4096 steps, so a match that
#   backtracks for ever is bounded like a loop;
# - precompiled (binary) chunks are refused: Lua does not verify them;
# - pattern matching nests at most 200 deep ("pattern too complex") instead of overflowing
#   the C stack on a long pattern;
# - unpack computes its element count, and table reads their array slot, without signed
#   overflow; luaL_checkint and luaL_optint saturate to int; string.rep of a result larger than
#   INT_MAX bytes fails ("resulting string too large") and of an empty string costs nothing;
# - math.random and math.randomseed draw from the engine's generator (core/EngineRandom.h, range
#   0..32767), the one the script functions use, instead of the C library's rand().
# - numbers and booleans are stored as whole 8-byte values, so that copying a TValue right
#   after an arithmetic result does not stall on a half-width store;
# - the count hook counts only jumps back and calls: every loop and every recursion still meets
#   it, and the interpreter's one test per instruction is of a byte that only a line hook, a count
#   of 1 or a count run out sets, so a run under the watchdog costs what one without a hook does;
#   a count of 1 still counts every instruction.
# - ==, < and <= of two numbers compare in the interpreter's loop without a call;
# - a table's field is read (a string key also through __index tables), and a field of a table
#   without a metatable or one that exists written, in the interpreter's loop without going
#   through luaV_gettable / luaV_settable; every instruction ends with its own jump through a
#   table of the cases' labels instead of going back to the loop's switch;
# - a call of a Lua function of fixed arity with no call hook set, and a return to a Lua caller
#   of the same loop with no return hook set, are done in the interpreter's loop without
#   luaD_precall and luaD_poscall (which take every other call and return, hooks included);
#   an integer key reaches a table's array part without a call, and a new key of a table
#   without a metatable is looked up once;
# - debug.getinfo refuses options that begin with '>' (lua_getinfo would take the top of the
#   stack, whatever it is, as the function), and makes room on another thread's stack first;
# - the function set with lua_setcharge (lua_getcharge answers it) is told of every so many bytes
#   the state's blocks grow by (work done in C on a script's behalf), and the libraries' long C
#   loops (sort, insert, remove, maxn, foreach, concat, rep, plain and pattern searches by the
#   length they scan) call the count hook by their work (luaL_addwork), so a run's time limit
#   also bounds C work;
# - the io library opens files through the function set with luaL_setfopenhook when there is one;
# - the library is compiled as C++ (the last block of edits): an error is a C++ exception that
#   runs the destructors of the C++ frames it unwinds; an error meant for another thread's run
#   passes this run on its way there, and an exception that is not Lua's (std::bad_alloc: a
#   memory error) is the innermost run's error.
# - the time limit sees all work (the second list of edits): the count hook counts a function's
#   entry (from C, a metamethod's and a coroutine's start included) by the function's length and
#   a jump back by its distance, one count per 64 instructions at most, the values a vararg
#   expression copies, the empty slots next passes over, a string compare by its length, a load by
#   its tokens and a collection a script asks for by its steps (the hook may run inside the last
#   three); a resumed coroutine counts on from its resumer's count and gives back what is left;
#   lua_addwork charges work done in C; a plain search is charged by what memchr goes over, a
#   file write by its length, and io.read's "*n" skips blanks where the hook sees them; a
#   string longer than 200 characters is no number (a conversion scans all of it), and arithmetic
#   on one says so; a jump list grows by linking the shorter list to the longer, so a chain of
#   elseifs or a loop's breaks no longer parse in quadratic time.

set(QF_LUA_TARBALL "${PROJECT_SOURCE_DIR}/third_party/lua5.1/lua5.1_5.1.5.orig.tar.gz"
    CACHE FILEPATH "Debian's lua5.1 source tarball (scripts/setup fetches it)")
set(QF_LUA_TARBALL_SHA256 "2640fc56a795f29d28ef15e13c34a47e223960b0240e8cb0a82d9b0738695333")

if(NOT EXISTS "${QF_LUA_TARBALL}")
    message(FATAL_ERROR "${QF_LUA_TARBALL} is missing: run scripts/setup, which fetches Debian's lua5.1 source")
endif()
file(SHA256 "${QF_LUA_TARBALL}" lua_tarball_sha256)
if(NOT lua_tarball_sha256 STREQUAL QF_LUA_TARBALL_SHA256)
    message(FATAL_ERROR "${QF_LUA_TARBALL} is not the Lua 5.1.5 tarball this build expects (SHA-256 "
                        "${lua_tarball_sha256}); remove third_party/lua5.1/ and run scripts/setup again")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QF_LUA_TARBALL}")

set(lua_work "${CMAKE_BINARY_DIR}/lua51")
set(lua_original "${lua_work}/original/lua-5.1.5/src")
set(lua_src "${lua_work}/src")
if(NOT EXISTS "${lua_original}/lvm.c")
    file(REMOVE_RECURSE "${lua_work}/original")
    file(ARCHIVE_EXTRACT INPUT "${QF_LUA_TARBALL}" DESTINATION "${lua_work}/original" PATTERNS "lua-5.1.5/src/*")
endif()

set(lua_library_sources
    lapi.c lauxlib.c lbaselib.c lcode.c ldblib.c ldebug.c ldo.c ldump.c lfunc.c lgc.c linit.c
    liolib.c llex.c lmathlib.c lmem.c loadlib.c lobject.c lopcodes.c loslib.c lparser.c
    lstate.c lstring.c lstrlib.c ltable.c ltablib.c ltm.c lundump.c lvm.c lzio.c)
file(GLOB lua_headers RELATIVE "${lua_original}" "${lua_original}/*.h")

# Replaces the one occurrence of old in the caller's text; anything else is a configure error.
# A function, not a macro: a macro would read the backslashes of its arguments again.
function(qf_lua_edit old new)
    string(FIND "${text}" "${old}" first)
    string(FIND "${text}" "${old}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "Lua edit of ${name} does not apply once: ${old}")
    endif()
    string(REPLACE "${old}" "${new}" edited "${text}")
    set(text "${edited}" PARENT_SCOPE)
endfunction()

foreach(name IN LISTS lua_library_sources lua_headers)
    file(READ "${lua_original}/${name}" text)
    if(name STREQUAL "luaconf.h")
        qf_lua_edit("#define LUA_NUMBER_DOUBLE\n#define LUA_NUMBER\tdouble" "#define LUA_NUMBER\tfloat")
        qf_lua_edit("#define LUA_NUMBER_SCAN\t\t\"%lf\"" "#define LUA_NUMBER_SCAN\t\t\"%f\"")
        qf_lua_edit("#define lua_str2number(s,p)\tstrtod((s), (p))" "#define lua_str2number(s,p)\tstrtof((s), (p))")
        qf_lua_edit("#define lua_number2int(i,d)\t((i)=(int)(d))\n#define lua_number2integer(i,d)\t((i)=(lua_Integer)(d))"
"#include <stdint.h>
/* saturating: a float outside the target's range (or NaN) is no undefined cast */
#define lua_number2int(i,d) \\
  ((i) = ((d) >= -2147483648.0f && (d) < 2147483648.0f) ? (int)(d) : \\
         ((d) > 0 ? INT_MAX : ((d) < 0 ? INT_MIN : 0)))
#define lua_number2integer(i,d) \\
  ((i) = ((d) >= -9223372036854775808.0f && (d) < 9223372036854775808.0f) ? \\
         (lua_Integer)(d) : ((d) > 0 ? PTRDIFF_MAX : ((d) < 0 ? PTRDIFF_MIN : 0)))")
    elseif(name STREQUAL "lobject.h")
        qf_lua_edit("#define setnvalue(obj,x) \\\n  { TValue *i_o=(obj); i_o->value.n=(x); i_o->tt=LUA_TNUMBER; }"
"/* numbers and booleans fill the whole 8-byte value: a copy of a TValue reads all 8 bytes, and
   a 4-byte store followed by that read cannot be forwarded to it (a stall per copy) */
#define setnvalue(obj,x) \\
  { TValue *i_o=(obj); Value i_v; i_v.p=NULL; i_v.n=(x); i_o->value=i_v; i_o->tt=LUA_TNUMBER; }")
        qf_lua_edit("#define setbvalue(obj,x) \\\n  { TValue *i_o=(obj); i_o->value.b=(x); i_o->tt=LUA_TBOOLEAN; }"
"#define setbvalue(obj,x) \\
  { TValue *i_o=(obj); Value i_v; i_v.p=NULL; i_v.b=(x); i_o->value=i_v; i_o->tt=LUA_TBOOLEAN; }")
    elseif(name STREQUAL "lvm.h")
        qf_lua_edit("#define equalobj(L,o1,o2) \\\n\t(ttype(o1) == ttype(o2) && luaV_equalval(L, o1, o2))"
"#define equalobj(L,o1,o2) \\
\t((ttype(o1) == ttype(o2)) ? luaV_equalval(L, o1, o2) : \\
\t (ttistable(o1) && luaV_mixedequal(L, o1, o2)))")
        qf_lua_edit("LUAI_FUNC int luaV_equalval (lua_State *L, const TValue *t1, const TValue *t2);"
"LUAI_FUNC int luaV_equalval (lua_State *L, const TValue *t1, const TValue *t2);
LUAI_FUNC int luaV_mixedequal (lua_State *L, const TValue *t1, const TValue *t2);")
    elseif(name STREQUAL "lvm.c")
        qf_lua_edit("    if ((L->hookmask & (LUA_MASKLINE | LUA_MASKCOUNT)) &&
        (--L->hookcount == 0 || L->hookmask & LUA_MASKLINE)) {"
                    "    if (L->hookstep) {")
        qf_lua_edit("  if ((mask & LUA_MASKCOUNT) && L->hookcount == 0) {\n    resethookcount(L);"
"  if ((mask & LUA_MASKCOUNT) && (L->hookcount <= 0 || L->basehookcount == 1)) {
    resethookcount(L);
    L->hookstep = hookstepof(L);  /* before the hook, which may set another */")
        qf_lua_edit("#define dojump(L,pc,i)\t{(pc) += (i); luai_threadyield(L);}"
"#define dojump(L,pc,i)\t{ int j_ = (i); (pc) += j_; if (j_ < 0) luaG_countpoint(L); \\
                          luai_threadyield(L); }")
        # comparisons of two numbers, most of a loop's or a recursion's tests, need no call
        qf_lua_edit("        TValue *rc = RKC(i);
        Protect(
          if (equalobj(L, rb, rc) == GETARG_A(i))"
"        TValue *rc = RKC(i);
        if (ttisnumber(rb) && ttisnumber(rc)) {
          if (luai_numeq(nvalue(rb), nvalue(rc)) == GETARG_A(i))
            dojump(L, pc, GETARG_sBx(*pc));
        }
        else Protect(
          if (equalobj(L, rb, rc) == GETARG_A(i))")
        qf_lua_edit("      case OP_LT: {
        Protect(
          if (luaV_lessthan(L, RKB(i), RKC(i)) == GETARG_A(i))"
"      case OP_LT: {
        TValue *rb = RKB(i);
        TValue *rc = RKC(i);
        if (ttisnumber(rb) && ttisnumber(rc)) {
          if (luai_numlt(nvalue(rb), nvalue(rc)) == GETARG_A(i))
            dojump(L, pc, GETARG_sBx(*pc));
        }
        else Protect(
          if (luaV_lessthan(L, rb, rc) == GETARG_A(i))")
        qf_lua_edit("      case OP_LE: {
        Protect(
          if (lessequal(L, RKB(i), RKC(i)) == GETARG_A(i))"
"      case OP_LE: {
        TValue *rb = RKB(i);
        TValue *rc = RKC(i);
        if (ttisnumber(rb) && ttisnumber(rc)) {
          if (luai_numle(nvalue(rb), nvalue(rc)) == GETARG_A(i))
            dojump(L, pc, GETARG_sBx(*pc));
        }
        else Protect(
          if (lessequal(L, rb, rc) == GETARG_A(i))")
        qf_lua_edit("      case OP_CALL: {\n        int b = GETARG_B(i);"
                    "      case OP_CALL: {\n        int b = GETARG_B(i);\n        luaG_countpoint(L);")
        qf_lua_edit("      case OP_TAILCALL: {\n        int b = GETARG_B(i);"
                    "      case OP_TAILCALL: {\n        int b = GETARG_B(i);\n        luaG_countpoint(L);")
        # A call of a Lua function of fixed arity enters it here, and a return to a Lua caller of
        # this loop goes back here, doing luaD_precall's and luaD_poscall's work without the calls
        # and without the switch after reentry. Anything else (a C function, varargs, a call or
        # return hook, a stack or CallInfo array to grow) goes through them as before.
        qf_lua_edit("        L->savedpc = pc;\n        switch (luaD_precall(L, ra, nresults)) {"
"        L->savedpc = pc;
        if (ttisfunction(ra) && !clvalue(ra)->c.isC && !(L->hookmask & LUA_MASKCALL) &&
            L->ci != L->end_ci) {
          LClosure *ncl = &clvalue(ra)->l;
          Proto *p = ncl->p;
          if (!p->is_vararg &&
              (char *)L->stack_last - (char *)L->top > p->maxstacksize * (int)sizeof(TValue)) {
            CallInfo *ci;
            StkId st;
            StkId nbase = ra + 1;
            if (L->top > nbase + p->numparams)  /* extra arguments are dropped */
              L->top = nbase + p->numparams;
            L->ci->savedpc = pc;
            ci = ++L->ci;
            ci->func = ra;
            L->base = ci->base = nbase;
            ci->top = nbase + p->maxstacksize;
            ci->tailcalls = 0;
            ci->nresults = nresults;
            for (st = L->top; st < ci->top; st++)  /* missing arguments and locals are nil */
              setnilvalue(st);
            L->top = ci->top;
            L->savedpc = pc = p->code;
            cl = ncl;
            base = nbase;
            k = p->k;
            nexeccalls++;
            continue;
          }
        }
        switch (luaD_precall(L, ra, nresults)) {")
        qf_lua_edit("        L->savedpc = pc;\n        b = luaD_poscall(L, ra);"
"        L->savedpc = pc;
        if (nexeccalls > 1 && !(L->hookmask & LUA_MASKRET)) {  /* a Lua caller of this loop */
          CallInfo *ci = L->ci--;
          StkId res = ci->func;
          StkId first = ra;
          int wanted = ci->nresults;
          int n;
          for (n = wanted; n != 0 && first < L->top; n--)
            setobjs2s(L, res++, first++);
          while (n-- > 0)
            setnilvalue(res++);
          L->top = (wanted != LUA_MULTRET) ? L->ci->top : res;
          L->base = base = L->ci->base;
          L->savedpc = pc = L->ci->savedpc;
          cl = &clvalue(L->ci->func)->l;
          k = cl->p->k;
          nexeccalls--;
          continue;
        }
        b = luaD_poscall(L, ra);")
        qf_lua_edit("\n\nvoid luaV_concat (lua_State *L, int total, int last) {"
"

/* a table on the left of == with a value of another type: the table's __eq decides */
int luaV_mixedequal (lua_State *L, const TValue *t1, const TValue *t2) {
  const TValue *tm = fasttm(L, hvalue(t1)->metatable, TM_EQ);
  if (tm == NULL) return 0;
  callTMres(L, L->top, tm, t1, t2);
  return !l_isfalse(L->top);
}


void luaV_concat (lua_State *L, int total, int last) {")
        # a table's field read (a string key also through __index tables), or written when no
        # __newindex can be asked, without the call to luaV_gettable or luaV_settable: most of a
        # method call's work, and of a loop over a table
        qf_lua_edit("void luaV_settable (lua_State *L, const TValue *t, TValue *key, StkId val) {"
"/* h[key] through __index tables, as luaV_gettable finds it; NULL when an __index that is not a
   table (or a chain too long) must decide, which luaV_gettable then does from the start */
static const TValue *getstrfast (lua_State *L, Table *h, TString *key) {
  int loop;
  for (loop = 0; loop < MAXTAGLOOP; loop++) {
    const TValue *res = luaH_getstr(h, key);
    const TValue *tm;
    if (!ttisnil(res) || (tm = fasttm(L, h->metatable, TM_INDEX)) == NULL)
      return res;
    if (!ttistable(tm))
      return NULL;
    h = hvalue(tm);
  }
  return NULL;
}


/* h[n] as luaH_getnum finds it, the array part without a call */
#define getintfast(h,n) \\
  ((cast(unsigned int, (n)) - 1u < cast(unsigned int, (h)->sizearray)) ? \\
   cast(const TValue *, &(h)->array[(n) - 1]) : luaH_getnum((h), (n)))


void luaV_settable (lua_State *L, const TValue *t, TValue *key, StkId val) {")
        qf_lua_edit("        lua_assert(ttisstring(rb));\n        Protect(luaV_gettable(L, &g, rb, ra));"
"        lua_assert(ttisstring(rb));
        {
          const TValue *res = getstrfast(L, cl->env, rawtsvalue(rb));
          if (res != NULL) {
            setobj2s(L, ra, res);
            continue;
          }
        }
        Protect(luaV_gettable(L, &g, rb, ra));")
        qf_lua_edit("        Protect(luaV_gettable(L, RB(i), RKC(i), ra));"
"        TValue *rb = RB(i);
        TValue *rc = RKC(i);
        if (ttistable(rb)) {
          const TValue *res;
          if (ttisstring(rc))
            res = getstrfast(L, hvalue(rb), rawtsvalue(rc));
          else {  /* any other key: found, or no __index to ask */
            int n;
            lua_Number d;
            if (ttisnumber(rc) && (d = nvalue(rc), lua_number2int(n, d), luai_numeq(cast_num(n), d)))
              res = getintfast(hvalue(rb), n);
            else
              res = luaH_get(hvalue(rb), rc);
            if (ttisnil(res) && fasttm(L, hvalue(rb)->metatable, TM_INDEX) != NULL)
              res = NULL;
          }
          if (res != NULL) {
            setobj2s(L, ra, res);
            continue;
          }
        }
        Protect(luaV_gettable(L, rb, rc, ra));")
        qf_lua_edit("        setobjs2s(L, ra+1, rb);\n        Protect(luaV_gettable(L, rb, RKC(i), ra));"
"        TValue *rc = RKC(i);
        setobjs2s(L, ra+1, rb);
        if (ttistable(rb) && ttisstring(rc)) {
          const TValue *res = getstrfast(L, hvalue(rb), rawtsvalue(rc));
          if (res != NULL) {
            setobj2s(L, ra, res);
            continue;
          }
        }
        Protect(luaV_gettable(L, rb, rc, ra));")
        qf_lua_edit("        Protect(luaV_settable(L, ra, RKB(i), RKC(i)));"
"        TValue *rb = RKB(i);
        TValue *rc = RKC(i);
        if (ttistable(ra)) {
          Table *h = hvalue(ra);
          TValue *slot = NULL;
          const TValue *found = NULL;
          if (ttisstring(rb))  /* a field that exists is stored in place */
            found = luaH_getstr(h, rawtsvalue(rb));
          else if (ttisnumber(rb)) {  /* so is an integer key's */
            int n;
            lua_Number d = nvalue(rb);
            lua_number2int(n, d);
            if (luai_numeq(cast_num(n), d))
              found = getintfast(h, n);
          }
          if (found == luaO_nilobject && h->metatable == NULL) {  /* a new key, looked up once */
            Protect(slot = luaH_newkey(L, h, rb));
          }
          else if (found != NULL && (!ttisnil(found) || h->metatable == NULL))
            slot = cast(TValue *, found);
          if (slot == NULL && h->metatable == NULL) {  /* no __newindex to ask: stored (or refused) */
            Protect(slot = luaH_set(L, h, rb));
          }
          if (slot != NULL) {
            setobj2t(L, slot, rc);
            h->flags = 0;
            luaC_barriert(L, h, rc);
            continue;
          }
        }
        Protect(luaV_settable(L, ra, rb, rc));")
        # Threaded dispatch: every instruction ends with its own fetch and jump through a table
        # of the cases' labels (GCC's labels as values) instead of going back to one switch, so
        # the branch predictor sees each instruction's successors apart. The switch stays for the
        # first instruction after an entry or a hook; opcodes without a case skip as before.
        qf_lua_edit("    const Instruction i = *pc++;\n    StkId ra;\n    if (L->hookstep) {\n"
"    Instruction i;
    StkId ra;
   vmfetch:
    i = *pc++;
    if (L->hookstep) {
     vmhooked:
")
        qf_lua_edit("#define Protect(x)\t{ L->savedpc = pc; {x;}; base = L->base; }"
"#define Protect(x)\t{ L->savedpc = pc; {x;}; base = L->base; }

/* the next instruction, straight to its case (or to the hook first) */
#define vmdispatch \\
  { i = *pc++; if (L->hookstep) goto vmhooked; ra = RA(i); goto *vmops[GET_OPCODE(i)]; }")
        string(FIND "${text}" "void luaV_execute (lua_State *L, int nexeccalls) {\n" execute_at)
        string(SUBSTRING "${text}" 0 ${execute_at} before_execute)
        string(SUBSTRING "${text}" ${execute_at} -1 execute)
        string(REGEX MATCHALL "      case OP_[A-Z]+: {" opcode_cases "${execute}")
        list(LENGTH opcode_cases opcode_count)
        # every opcode has its case, and luaV_execute is the file's last function: its loop's
        # every continue (none is in a loop of its own) becomes the dispatch
        if(NOT opcode_count EQUAL 38)
            message(FATAL_ERROR "Lua edit of lvm.c: ${opcode_count} opcode cases where Lua 5.1 has 38")
        endif()
        string(REGEX REPLACE "      case (OP_[A-Z]+): {" "      case \\1: vm_\\1: {" execute "${execute}")
        string(REPLACE "continue;" "vmdispatch;" execute "${execute}")
        # The table lists the labels by position, in the order lopcodes.h declares the opcodes
        # (C++ has no designated array elements); the free codes up to 63 skip the instruction,
        # as the switch does.
        file(READ "${lua_original}/lopcodes.h" opcodes_header)
        string(REGEX MATCHALL "\nOP_[A-Z]+" opcode_names "${opcodes_header}")
        list(LENGTH opcode_names opcode_name_count)
        if(NOT opcode_name_count EQUAL 38)
            message(FATAL_ERROR "Lua edit of lvm.c: lopcodes.h declares ${opcode_name_count} opcodes, not 38")
        endif()
        set(opcode_labels "")
        foreach(opcode IN LISTS opcode_names)
            string(STRIP "${opcode}" opcode)
            string(APPEND opcode_labels "    &&vm_${opcode},\n")
        endforeach()
        foreach(unused RANGE 38 63)
            string(APPEND opcode_labels "    &&vmfetch,\n")
        endforeach()
        string(REPLACE "void luaV_execute (lua_State *L, int nexeccalls) {\n"
"void luaV_execute (lua_State *L, int nexeccalls) {
  static const void *const vmops[64] = {
${opcode_labels}  };
" execute "${execute}")
        set(text "${before_execute}${execute}")
    elseif(name STREQUAL "ldebug.h")
        qf_lua_edit("#define resethookcount(L)\t(L->hookcount = L->basehookcount)"
"#define resethookcount(L)\t(L->hookcount = L->basehookcount)

/* the count hook counts only jumps back and calls: every loop goes back through one and every
   recursion makes calls, so the hook still bounds any script, while the interpreter's one test
   per instruction is of hookstep, as stock tests its mask. A count that runs out sets hookstep,
   and the next instruction calls the hook; a count of 1 (or a line hook) keeps it set, so a run
   being stopped goes no instruction further */
#define hookstepof(L) cast_byte(((L)->hookmask & LUA_MASKLINE) || \\
                                (((L)->hookmask & LUA_MASKCOUNT) && (L)->basehookcount == 1))
#define luaG_countpoint(L) { if (--(L)->hookcount <= 0) luaG_counted(L); }
LUAI_FUNC void luaG_counted (lua_State *L);")
    elseif(name STREQUAL "lstate.h")
        qf_lua_edit("  lua_CFunction panic;  /* to be called in unprotected errors */"
                    "  lua_CFunction panic;  /* to be called in unprotected errors */\n  int runlevel;  /* protected runs in progress */\n  unsigned long runcount;  /* moves on as the outermost run starts or ends */\n  lua_CFunction gcerrorf;  /* told of a failed __gc, the error on the stack */\n  lua_Charge charge;  /* told of every chargestep bytes allocated */\n  l_mem chargeleft;\n  l_mem chargestep;")
        qf_lua_edit("  lua_Hook hook;\n"
                    "  lua_Hook hook;\n  lu_byte hookstep;  /* every instruction stops for the hook (ldebug.h) */\n")
    elseif(name STREQUAL "lstate.c")
        qf_lua_edit("  L->hookmask = 0;" "  L->hookmask = 0;\n  L->hookstep = 0;")
        qf_lua_edit("  L1->hook = L->hook;\n  resethookcount(L1);" "  L1->hook = L->hook;\n  resethookcount(L1);\n  L1->hookstep = hookstepof(L1);")
        qf_lua_edit("  g->panic = NULL;" "  g->panic = NULL;\n  g->runlevel = 0;\n  g->runcount = 0;\n  g->gcerrorf = NULL;\n  g->charge = NULL;\n  g->chargeleft = 0;\n  g->chargestep = 0;")
    elseif(name STREQUAL "lua.h")
        qf_lua_edit("LUA_API lua_CFunction (lua_atpanic) (lua_State *L, lua_CFunction panicf);"
                    "LUA_API lua_CFunction (lua_atpanic) (lua_State *L, lua_CFunction panicf);\nLUA_API int (lua_runlevel) (lua_State *L);\nLUA_API unsigned long (lua_runcount) (lua_State *L);\nLUA_API void (lua_setgcerrorf) (lua_State *L, lua_CFunction f);\ntypedef void (*lua_Charge) (lua_State *L);\nLUA_API void (lua_setcharge) (lua_State *L, lua_Charge f, int bytes);\nLUA_API lua_Charge (lua_getcharge) (lua_State *L);")
    elseif(name STREQUAL "lapi.c")
        qf_lua_edit("LUA_API lua_CFunction lua_atpanic (lua_State *L, lua_CFunction panicf) {"
"/* protected runs in progress on any thread of the state */
LUA_API int lua_runlevel (lua_State *L) {
  return G(L)->runlevel;
}


LUA_API unsigned long lua_runcount (lua_State *L) {
  return G(L)->runcount;
}


/* f is called with the error of a failed __gc on top of the stack; it must not raise */
LUA_API void lua_setgcerrorf (lua_State *L, lua_CFunction f) {
  G(L)->gcerrorf = f;
}


/* f is called with the allocating thread after every `bytes' bytes the state's blocks grew by,
   in the middle of whatever allocated: it must not raise, nor read the thread's stack (a stack
   being reallocated is not in place yet); it may set the thread's hook */
LUA_API void lua_setcharge (lua_State *L, lua_Charge f, int bytes) {
  G(L)->charge = (bytes > 0) ? f : NULL;
  G(L)->chargestep = G(L)->chargeleft = bytes;
}


LUA_API lua_Charge lua_getcharge (lua_State *L) {
  return G(L)->charge;
}


LUA_API lua_CFunction lua_atpanic (lua_State *L, lua_CFunction panicf) {")
    elseif(name STREQUAL "ldo.c")
        qf_lua_edit("  L->errorJmp = &lj;\n" "  L->errorJmp = &lj;\n  if (G(L)->runlevel++ == 0) G(L)->runcount++;\n")
        qf_lua_edit("  L->errorJmp = lj.previous;  /* restore old error handler */"
                    "  L->errorJmp = lj.previous;  /* restore old error handler */\n  if (--G(L)->runlevel == 0) G(L)->runcount++;")
        qf_lua_edit("      G(L)->panic(L);\n    }\n    exit(EXIT_FAILURE);"
                    "      G(L)->panic(L);\n    }\n    abort();  /* a panic function must not return */")
        qf_lua_edit("  tf = ((c == LUA_SIGNATURE[0]) ? luaU_undump : luaY_parser)(L, p->z,\n                                                             &p->buff, p->name);"
"  if (c == LUA_SIGNATURE[0]) {  /* unverified bytecode could corrupt the VM */
    char chunk[LUA_IDSIZE];
    luaO_chunkid(chunk, p->name, LUA_IDSIZE);
    luaO_pushfstring(L, \"%s: precompiled chunks are not accepted\", chunk);
    luaD_throw(L, LUA_ERRSYNTAX);
  }
  tf = luaY_parser(L, p->z, &p->buff, p->name);")
    elseif(name STREQUAL "lmem.c")
        qf_lua_edit("  g->totalbytes = (g->totalbytes - osize) + nsize;\n  return block;"
"  g->totalbytes = (g->totalbytes - osize) + nsize;
  /* work done in C on a script's behalf (strings built, tables grown) is charged by its bytes */
  if (nsize > osize && g->charge != NULL &&
      (g->chargeleft -= cast(l_mem, nsize - osize)) <= 0) {
    g->chargeleft = g->chargestep;
    g->charge(L);
  }
  return block;")
    elseif(name STREQUAL "lgc.c")
        qf_lua_edit("static void GCTM (lua_State *L) {"
"static void callgctm (lua_State *L, void *ud) {
  UNUSED(ud);
  luaD_call(L, L->top - 2, 0);
}

/* a __gc runs protected: its error must not escape through whatever allocation collected */
static void GCTM (lua_State *L) {")
        qf_lua_edit("    lu_byte oldah = L->allowhook;
    lu_mem oldt = g->GCthreshold;
    L->allowhook = 0;  /* stop debug hooks during GC tag method */
    g->GCthreshold = 2*g->totalbytes;  /* avoid GC steps */
    setobj2s(L, L->top, tm);
    setuvalue(L, L->top+1, udata);
    L->top += 2;
    luaD_call(L, L->top - 2, 0);
    L->allowhook = oldah;  /* restore hooks */
    g->GCthreshold = oldt;  /* restore threshold */"
"    lu_byte oldah = L->allowhook;
    lu_mem oldt = g->GCthreshold;
    ptrdiff_t oldtop = savestack(L, L->top);
    int status;
    g->GCthreshold = 2*g->totalbytes;  /* avoid GC steps */
    setobj2s(L, L->top, tm);
    setuvalue(L, L->top+1, udata);
    L->top += 2;
    /* hooks stay on, so that the count hook bounds a __gc that loops */
    L->allowhook = 1;  /* also when the collection began inside a hook */
    status = luaD_pcall(L, callgctm, NULL, oldtop, 0);
    L->allowhook = oldah;
    if (status != 0) {
      if (g->gcerrorf != NULL) g->gcerrorf(L);
      L->top = restorestack(L, oldtop);
    }
    g->GCthreshold = oldt;  /* restore threshold */")
    elseif(name STREQUAL "ldebug.c")
        qf_lua_edit("LUA_API int lua_sethook (lua_State *L, lua_Hook func, int mask, int count) {\n  if (func == NULL || mask == 0) {"
"LUA_API int lua_sethook (lua_State *L, lua_Hook func, int mask, int count) {
  if (count <= 0)  /* as stock, whose count of 0 never runs out */
    mask &= ~LUA_MASKCOUNT;
  if (func == NULL || mask == 0) {")
        qf_lua_edit("  L->hookmask = cast_byte(mask);"
"  L->hookmask = cast_byte(mask);
  L->hookstep = hookstepof(L);")
        qf_lua_edit("LUA_API lua_Hook lua_gethook (lua_State *L) {"
"/* a count point found the count run out */
void luaG_counted (lua_State *L) {
  if (L->hookmask & LUA_MASKCOUNT)
    L->hookstep = 1;  /* the next instruction calls the hook */
  else
    L->hookcount = MAX_INT;  /* no count hook: not again for a long while */
}


LUA_API lua_Hook lua_gethook (lua_State *L) {")
        qf_lua_edit("    luaD_call(L, L->top - 2, 1);  /* call it */"
"    {  /* an error raised by a hook calls the handler with hooks on: it cannot loop unseen */
      lu_byte oldah = L->allowhook;
      L->allowhook = 1;
      luaD_call(L, L->top - 2, 1);  /* call it */
      L->allowhook = oldah;
    }")
    elseif(name STREQUAL "lauxlib.h")
        qf_lua_edit("LUALIB_API int (luaL_loadfile) (lua_State *L, const char *filename);"
"LUALIB_API int (luaL_loadfile) (lua_State *L, const char *filename);
typedef int (*luaL_LoadFileHook) (lua_State *L, const char *filename);
LUALIB_API void (luaL_setloadfilehook) (luaL_LoadFileHook hook);

/* long loops in the libraries' C code meet the count hook as loops of instructions do: each adds
   the work it did to its counter, and the hook runs whenever that reaches LUAL_HOOKWORK (the
   hook gets only the event; it must find its frames with lua_getstack, and it may raise) */
typedef FILE *(*luaL_FopenHook) (const char *filename, const char *mode);
LUALIB_API void (luaL_setfopenhook) (luaL_FopenHook hook);

#define LUAL_HOOKWORK\t4096
#define luaL_addwork(L,w,n) \\
  ((void)(((w) += (size_t)(n)) >= LUAL_HOOKWORK ? (luaL_workhook(L, &(w)), 0) : 0))
LUALIB_API void (luaL_workhook) (lua_State *L, size_t *work);")
        qf_lua_edit("#define luaL_checkint(L,n)\t((int)luaL_checkinteger(L, (n)))\n#define luaL_optint(L,n,d)\t((int)luaL_optinteger(L, (n), (d)))"
"/* saturated to int: a cast of a larger lua_Integer would wrap */
LUALIB_API int (luaL_checkint) (lua_State *L, int numArg);
LUALIB_API int (luaL_optint) (lua_State *L, int nArg, int def);")
    elseif(name STREQUAL "lauxlib.c")
        qf_lua_edit("LUALIB_API int luaL_loadfile (lua_State *L, const char *filename) {\n  LoadF lf;"
"static luaL_LoadFileHook loadfilehook = NULL;

LUALIB_API void luaL_setloadfilehook (luaL_LoadFileHook hook) {
  loadfilehook = hook;
}

/* files come only through the engine's loader, never straight from the disk */
LUALIB_API int luaL_loadfile (lua_State *L, const char *filename) {
  if (loadfilehook != NULL) return loadfilehook(L, filename);
  lua_pushfstring(L, \"cannot read %s: no file loader\", filename ? filename : \"stdin\");
  return LUA_ERRFILE;
}

LUALIB_API void luaL_workhook (lua_State *L, size_t *work) {
  lua_Hook hook = lua_gethook(L);
  *work = 0;
  if (hook != NULL && (lua_gethookmask(L) & LUA_MASKCOUNT)) {
    lua_Debug ar;
    ar.event = LUA_HOOKCOUNT;
    ar.i_ci = 0;
    hook(L, &ar);
  }
}

static int loadfile_stdio (lua_State *L, const char *filename) {
  LoadF lf;")
        qf_lua_edit("LUALIB_API lua_Integer luaL_optinteger (lua_State *L, int narg,"
"LUALIB_API int luaL_checkint (lua_State *L, int narg) {
  int i;
  lua_Number d = luaL_checknumber(L, narg);
  lua_number2int(i, d);
  return i;
}


LUALIB_API int luaL_optint (lua_State *L, int narg, int def) {
  return luaL_opt(L, luaL_checkint, narg, def);
}


LUALIB_API lua_Integer luaL_optinteger (lua_State *L, int narg,")
    elseif(name STREQUAL "lstrlib.c")
        qf_lua_edit("  lua_State *L;\n  int level;  /* total number of captures (finished or unfinished) */"
                    "  lua_State *L;\n  int matchdepth;  /* nesting left before \"pattern too complex\" */\n  size_t work;  /* match steps, for the count hook */\n  int level;  /* total number of captures (finished or unfinished) */")
        qf_lua_edit("static const char *match (MatchState *ms, const char *s, const char *p) {\n  init:"
"static const char *match_ (MatchState *ms, const char *s, const char *p);

#define MAXMATCHDEPTH\t200

/* bounds the recursion of match_, which otherwise follows the pattern's length; a backtracking
   match runs no instruction: it meets the count hook by its steps */
static const char *match (MatchState *ms, const char *s, const char *p) {
  const char *res;
  luaL_addwork(ms->L, ms->work, 1);
  if (ms->matchdepth-- == 0)
    luaL_error(ms->L, \"pattern too complex\");
  res = match_(ms, s, p);
  ms->matchdepth++;
  return res;
}

static const char *match_ (MatchState *ms, const char *s, const char *p) {
  init:")
        string(REPLACE "ms.L = L;" "ms.L = L; ms.matchdepth = MAXMATCHDEPTH; ms.work = 0;" text "${text}")
        # a scan of a long subject or a long class is charged by its length (16 bytes a step)
        qf_lua_edit("    while (++s < ms->src_end) {\n      if (*s == e) {"
                    "    luaL_addwork(ms->L, ms->work, (ms->src_end - s) / 16);\n    while (++s < ms->src_end) {\n      if (*s == e) {")
        qf_lua_edit("  while ((s+i)<ms->src_end && singlematch(uchar(*(s+i)), p, ep))\n    i++;"
                    "  while ((s+i)<ms->src_end && singlematch(uchar(*(s+i)), p, ep))\n    i++;\n  luaL_addwork(ms->L, ms->work, (size_t)(i + 1) * (size_t)(ep - p) / 16);")
        qf_lua_edit("      const char *ep = classend(ms, p);  /* points to what is next */\n      int m ="
                    "      const char *ep = classend(ms, p);  /* points to what is next */\n      int m;\n      luaL_addwork(ms->L, ms->work, (ep - p) / 16);\n      m =")
        qf_lua_edit("static const char *lmemfind (const char *s1, size_t l1,\n                               const char *s2, size_t l2) {"
                    "static const char *lmemfind (lua_State *L, const char *s1, size_t l1,\n                               const char *s2, size_t l2) {\n  size_t work = 0;")
        qf_lua_edit("      if (memcmp(init, s2+1, l2) == 0)\n        return init-1;"
                    "      luaL_addwork(L, work, 1 + l2 / 16);\n      if (memcmp(init, s2+1, l2) == 0)\n        return init-1;")
        qf_lua_edit("lmemfind(s+init, l1-init, p, l2);" "lmemfind(L, s+init, l1-init, p, l2);")
        qf_lua_edit("  int n = luaL_checkint(L, 2);\n  luaL_buffinit(L, &b);\n  while (n-- > 0)\n    luaL_addlstring(&b, s, l);"
"  int n = luaL_checkint(L, 2);
  size_t work = 0;
  if (n <= 0 || l == 0) {  /* nothing to repeat: no loop of up to INT_MAX empty steps */
    lua_pushliteral(L, \"\");
    return 1;
  }
  if ((size_t)n > ((size_t)INT_MAX - 1) / l)  /* l * n must stay below INT_MAX */
    return luaL_error(L, \"resulting string too large\");
  luaL_buffinit(L, &b);
  while (n-- > 0) {
    luaL_addlstring(&b, s, l);
    luaL_addwork(L, work, 1 + l / 16);
  }")
        qf_lua_edit("sprintf(buff, form, (int)luaL_checknumber(L, arg));"
                    "sprintf(buff, form, (int)luaL_checkinteger(L, arg));")
        qf_lua_edit("sprintf(buff, form, (LUA_INTFRM_T)luaL_checknumber(L, arg));"
                    "sprintf(buff, form, (LUA_INTFRM_T)luaL_checkinteger(L, arg));")
        qf_lua_edit("sprintf(buff, form, (unsigned LUA_INTFRM_T)luaL_checknumber(L, arg));"
                    "sprintf(buff, form, (unsigned LUA_INTFRM_T)luaL_checkinteger(L, arg));")
    elseif(name STREQUAL "loslib.c")
        qf_lua_edit("  if (lua_isnumber(L, -1))\n    res = (int)lua_tointeger(L, -1);\n  else {"
"  if (lua_isnumber(L, -1)) {
    /* the callers take up to 1900 off the field: one the int cannot hold then is refused */
    lua_Integer v = lua_tointeger(L, -1);
    if (v > INT_MAX || v < (lua_Integer)INT_MIN + 1900)
      return luaL_error(L, \"field \" LUA_QS \" is out of range in date table\", key);
    res = (int)v;
  }
  else {")
        qf_lua_edit("luaL_opt(L, (time_t)luaL_checknumber, 2, time(NULL))"
                    "luaL_opt(L, (time_t)luaL_checkinteger, 2, time(NULL))")
        qf_lua_edit("difftime((time_t)(luaL_checknumber(L, 1)),\n                             (time_t)(luaL_optnumber(L, 2, 0)))"
                    "difftime((time_t)(luaL_checkinteger(L, 1)),\n                             (time_t)(luaL_optinteger(L, 2, 0)))")
    elseif(name STREQUAL "liolib.c")
        qf_lua_edit("static const char *const fnames[] = {\"input\", \"output\"};"
"static const char *const fnames[] = {\"input\", \"output\"};

/* files are opened through the hook set with luaL_setfopenhook (the engine's, which opens
   nothing a link could redirect) when there is one */
static luaL_FopenHook fopenhook = NULL;

LUALIB_API void luaL_setfopenhook (luaL_FopenHook hook) {
  fopenhook = hook;
}

static FILE *io_fopen (const char *filename, const char *mode) {
  return (fopenhook != NULL) ? fopenhook(filename, mode) : fopen(filename, mode);
}")
        string(REPLACE "*pf = fopen(filename, " "*pf = io_fopen(filename, " text "${text}")
        qf_lua_edit("#define tofilep(L)\t((FILE **)luaL_checkudata(L, 1, LUA_FILEHANDLE))"
"/* every handle io made, as weak keys of a table the registry holds under a private key: a
   userdata that carries the handles' metatable but is not among them was forged, and its bytes
   are never taken for a FILE* */
static const char handleskey = 'h';

/* idx must be absolute */
static int isrealfile (lua_State *L, int idx) {
  int real;
  if (lua_type(L, idx) != LUA_TUSERDATA) return 0;
  lua_pushlightuserdata(L, (void *)&handleskey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return 0;
  }
  lua_pushvalue(L, idx);
  lua_rawget(L, -2);
  real = lua_toboolean(L, -1);
  lua_pop(L, 2);
  return real;
}

static FILE **tofilep (lua_State *L) {
  FILE **f = (FILE **)luaL_checkudata(L, 1, LUA_FILEHANDLE);
  if (!isrealfile(L, 1))
    luaL_typerror(L, 1, LUA_FILEHANDLE);
  return f;
}")
        qf_lua_edit("  if (ud == NULL || !lua_getmetatable(L, 1) || !lua_rawequal(L, -2, -1))"
                    "  if (ud == NULL || !lua_getmetatable(L, 1) || !lua_rawequal(L, -2, -1) || !isrealfile(L, 1))")
        qf_lua_edit("  luaL_getmetatable(L, LUA_FILEHANDLE);\n  lua_setmetatable(L, -2);\n  return pf;"
"  luaL_getmetatable(L, LUA_FILEHANDLE);
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, (void *)&handleskey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, -2);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return pf;")
        qf_lua_edit("  lua_getfenv(L, 1);\n  lua_getfield(L, -1, \"__close\");\n  return (lua_tocfunction(L, -1))(L);"
"  lua_CFunction cls;
  lua_getfenv(L, 1);
  lua_getfield(L, -1, \"__close\");
  cls = lua_tocfunction(L, -1);
  if (cls == NULL)  /* an environment that is not the library's */
    return luaL_error(L, \"this file cannot be closed\");
  return cls(L);")
        qf_lua_edit("static int io_gc (lua_State *L) {\n  FILE *f = *tofilep(L);"
"static int io_gc (lua_State *L) {
  FILE *f;
  if (!isrealfile(L, 1)) return 0;  /* a forgery holds no file */
  f = *tofilep(L);")
        qf_lua_edit("  lua_rawgeti(L, LUA_ENVIRONINDEX, findex);\n  f = *(FILE **)lua_touserdata(L, -1);"
"  lua_rawgeti(L, LUA_ENVIRONINDEX, findex);
  if (!isrealfile(L, lua_gettop(L)))
    luaL_error(L, \"standard %s file is not a file\", fnames[findex - 1]);
  f = *(FILE **)lua_touserdata(L, -1);")
        qf_lua_edit("LUALIB_API int luaopen_io (lua_State *L) {\n  createmeta(L);"
"LUALIB_API int luaopen_io (lua_State *L) {
  lua_pushlightuserdata(L, (void *)&handleskey);  /* the handles io makes, by weak keys */
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, \"k\");
  lua_setfield(L, -2, \"__mode\");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  createmeta(L);")
    elseif(name STREQUAL "ldblib.c")
        qf_lua_edit("  luaL_checkany(L, 1);\n  if (!lua_getmetatable(L, 1)) {\n    lua_pushnil(L);  /* no metatable */\n  }\n  return 1;"
"  luaL_checkany(L, 1);
  if (!lua_getmetatable(L, 1)) {
    lua_pushnil(L);  /* no metatable */
    return 1;
  }
  /* as getmetatable: a protected metatable is not handed out */
  luaL_getmetafield(L, 1, \"__metatable\");
  return 1;")
        qf_lua_edit("                    \"nil or table expected\");\n  lua_settop(L, 2);"
"                    \"nil or table expected\");
  /* as setmetatable: the metatable of a userdata or of a whole type is not a script's to set */
  luaL_checktype(L, 1, LUA_TTABLE);
  if (luaL_getmetafield(L, 1, \"__metatable\"))
    luaL_error(L, \"cannot change a protected metatable\");
  lua_settop(L, 2);")
        qf_lua_edit("  luaL_checkany(L, 1);\n  lua_getfenv(L, 1);"
"  luaL_checkany(L, 1);
  if (lua_isuserdata(L, 1) || lua_iscfunction(L, 1)) {  /* the libraries' own tables */
    lua_pushnil(L);
    return 1;
  }
  lua_getfenv(L, 1);")
        qf_lua_edit("  if (lua_setfenv(L, 1) == 0)"
                    "  if (lua_isuserdata(L, 1) || lua_iscfunction(L, 1) || lua_setfenv(L, 1) == 0)")
        qf_lua_edit("  if (strchr(options, 'f'))\n    treatstackoption(L, L1, \"func\");"
"  if (strchr(options, 'f')) {
    /* a C function on the stack may be a library function the engine wrapped: not handed out */
    int at = (L == L1) ? -2 : -1;
    if (lua_iscfunction(L1, at))
      lua_remove(L1, at);
    else
      treatstackoption(L, L1, \"func\");
  }")
        qf_lua_edit("  const char *options = luaL_optstring(L, arg+2, \"flnSu\");\n  if (lua_isnumber(L, arg+1)) {"
"  const char *options = luaL_optstring(L, arg+2, \"flnSu\");
  /* '>' makes lua_getinfo take the top of the stack as a function, whatever it is */
  luaL_argcheck(L, options[0] != '>', arg+2, \"invalid option '>'\");
  if (L1 != L && !lua_checkstack(L1, 1))
    return luaL_error(L, \"stack overflow\");
  if (lua_isnumber(L, arg+1)) {")
        qf_lua_edit("static int db_getlocal (lua_State *L) {"
"/* the values a C function keeps on the stack are the engine's (library functions it wrapped
   among them), not a script's: their slots read as no local */
static int isclevel (lua_State *L1, lua_Debug *ar) {
  return lua_getinfo(L1, \"S\", ar) && strcmp(ar->what, \"C\") == 0;
}


static int db_getlocal (lua_State *L) {")
        qf_lua_edit("    return luaL_argerror(L, arg+1, \"level out of range\");\n  name = lua_getlocal("
"    return luaL_argerror(L, arg+1, \"level out of range\");
  if (isclevel(L1, &ar)) {
    lua_pushnil(L);
    return 1;
  }
  name = lua_getlocal(")
        qf_lua_edit("    return luaL_argerror(L, arg+1, \"level out of range\");\n  luaL_checkany(L, arg+3);"
"    return luaL_argerror(L, arg+1, \"level out of range\");
  luaL_checkany(L, arg+3);
  if (isclevel(L1, &ar)) {
    lua_pushnil(L);
    return 1;
  }")
    elseif(name STREQUAL "ltable.c")
        qf_lua_edit("TValue *luaH_setstr (lua_State *L, Table *t, TString *key) {"
"/* t[key] for a key known to be absent from t */
TValue *luaH_newkey (lua_State *L, Table *t, const TValue *key) {
  return newkey(L, t, key);
}


TValue *luaH_setstr (lua_State *L, Table *t, TString *key) {")
        qf_lua_edit("  if (cast(unsigned int, key-1) < cast(unsigned int, t->sizearray))"
                    "  if (cast(unsigned int, key)-1u < cast(unsigned int, t->sizearray))  /* INT_MIN-1 overflows */")
    elseif(name STREQUAL "ltable.h")
        qf_lua_edit("LUAI_FUNC TValue *luaH_set (lua_State *L, Table *t, const TValue *key);"
"LUAI_FUNC TValue *luaH_set (lua_State *L, Table *t, const TValue *key);
LUAI_FUNC TValue *luaH_newkey (lua_State *L, Table *t, const TValue *key);")
    elseif(name STREQUAL "ltablib.c")
        # loops over a whole table meet the count hook as a script's own loop would
        qf_lua_edit("static int foreachi (lua_State *L) {\n  int i;" "static int foreachi (lua_State *L) {\n  int i;\n  size_t work = 0;")
        qf_lua_edit("    lua_pop(L, 1);  /* remove nil result */\n"
                    "    lua_pop(L, 1);  /* remove nil result */\n    luaL_addwork(L, work, 1);\n")
        qf_lua_edit("static int foreach (lua_State *L) {\n" "static int foreach (lua_State *L) {\n  size_t work = 0;\n")
        qf_lua_edit("    lua_pop(L, 2);  /* remove value and result */\n"
                    "    lua_pop(L, 2);  /* remove value and result */\n    luaL_addwork(L, work, 1);\n")
        qf_lua_edit("  lua_Number max = 0;\n" "  lua_Number max = 0;\n  size_t work = 0;\n")
        qf_lua_edit("    lua_pop(L, 1);  /* remove value */\n"
                    "    lua_pop(L, 1);  /* remove value */\n    luaL_addwork(L, work, 1);\n")
        qf_lua_edit("  int pos;  /* where to insert new element */\n"
                    "  int pos;  /* where to insert new element */\n  size_t work = 0;\n")
        qf_lua_edit("        lua_rawseti(L, 1, i);  /* t[i] = t[i-1] */\n"
                    "        lua_rawseti(L, 1, i);  /* t[i] = t[i-1] */\n        luaL_addwork(L, work, 1);\n")
        qf_lua_edit("  int pos = luaL_optint(L, 2, e);\n" "  int pos = luaL_optint(L, 2, e);\n  size_t work = 0;\n")
        qf_lua_edit("    lua_rawseti(L, 1, pos);  /* t[pos] = t[pos+1] */\n"
                    "    lua_rawseti(L, 1, pos);  /* t[pos] = t[pos+1] */\n    luaL_addwork(L, work, 1);\n")
        qf_lua_edit("static void auxsort (lua_State *L, int l, int u) {\n  while (l < u) {  /* for tail recursion */\n    int i, j;"
                    "static void auxsort (lua_State *L, int l, int u, size_t *work) {\n  while (l < u) {  /* for tail recursion */\n    int i, j;\n    luaL_addwork(L, *work, (size_t)(u - l));  /* the comparisons of this pass */")
        qf_lua_edit("    auxsort(L, j, i);  /* call recursively the smaller one */"
                    "    auxsort(L, j, i, work);  /* call recursively the smaller one */")
        qf_lua_edit("  auxsort(L, 1, n);" "  {\n    size_t work = 0;\n    auxsort(L, 1, n, &work);\n  }")
        qf_lua_edit("  for (; i < last; i++) {\n    addfield(L, &b, i);"
                    "  size_t work = 0;\n  for (; i < last; i++) {\n    luaL_addwork(L, work, 1 + lsep / 16);\n    addfield(L, &b, i);")
    elseif(name STREQUAL "lmathlib.c")
        qf_lua_edit("#include \"lualib.h\"\n"
"#include \"lualib.h\"

/* the engine's generator (core/EngineRandom.h): one sequence for scripts and the engine */
extern int EngineRand (void);
extern void EngineSrand (unsigned int seed);
#define ENGINE_RAND_MAX 32767
")
        qf_lua_edit("  lua_Number r = (lua_Number)(rand()%RAND_MAX) / (lua_Number)RAND_MAX;"
                    "  lua_Number r = (lua_Number)(EngineRand()%ENGINE_RAND_MAX) / (lua_Number)ENGINE_RAND_MAX;")
        qf_lua_edit("  srand(luaL_checkint(L, 1));" "  EngineSrand((unsigned int)luaL_checkint(L, 1));")
    elseif(name STREQUAL "lbaselib.c")
        qf_lua_edit("  n = e - i + 1;  /* number of elements */\n  if (n <= 0 || !lua_checkstack(L, n))  /* n <= 0 means arith. overflow */\n    return luaL_error(L, \"too many results to unpack\");\n  lua_rawgeti(L, 1, i);  /* push arg[i] (avoiding overflow problems) */\n  while (i++ < e)  /* push arg[i + 1...e] */\n    lua_rawgeti(L, 1, i);"
"  /* counted unsigned: e - i + 1 can overflow an int */
  if ((unsigned int)e - (unsigned int)i >= (unsigned int)INT_MAX ||
      !lua_checkstack(L, n = (int)((unsigned int)e - (unsigned int)i) + 1))
    return luaL_error(L, \"too many results to unpack\");
  for (; i < e; i++)  /* push arg[i...e - 1] */
    lua_rawgeti(L, 1, i);
  lua_rawgeti(L, 1, e);  /* push last element (i == e cannot overflow) */")
    endif()
    # Built as C++ (the sources' language is set below), so a Lua error is a C++ exception: it
    # unwinds the C++ frames between the raise and the protected run that catches it and runs
    # their destructors. The innermost run catches whatever passes. An error thrown for another
    # thread's run goes on to it once this run is undone (a pcall's stack put back, a coroutine
    # it cuts off dead). An exception that is not Lua's is this run's error: a std::bad_alloc is
    # Lua's memory error, anything else a run error with a fixed message; neither allocates.
    if(name STREQUAL "luaconf.h")
        qf_lua_edit("#define LUAI_TRY(L,c,a)\ttry { a } catch(...) \\\n\t{ if ((c)->status == 0) (c)->status = -1; }"
"#define LUAI_TRY(L,c,a)\ttry { a } \\
\tcatch (struct lua_longjmp *e_) { if (e_ != (c)) (c)->passon = e_; } \\
\tcatch (...) { luaD_foreignerror(L, c); }")
    elseif(name STREQUAL "lmem.h")
        qf_lua_edit("#define MEMERRMSG\t\"not enough memory\"\n"
"#define MEMERRMSG\t\"not enough memory\"
/* the error of an exception that is not Lua's; fixed in the state, as MEMERRMSG is */
#define FOREIGNERRMSG\t\"C++ exception\"
")
    elseif(name STREQUAL "lstate.c")
        qf_lua_edit("  luaS_fix(luaS_newliteral(L, MEMERRMSG));"
                    "  luaS_fix(luaS_newliteral(L, MEMERRMSG));\n  luaS_fix(luaS_newliteral(L, FOREIGNERRMSG));")
    elseif(name STREQUAL "ldo.c")
        qf_lua_edit("#include <setjmp.h>\n" "#include <setjmp.h>\n#include <new>\n")
        qf_lua_edit("  volatile int status;  /* error code */\n};"
"  volatile int status;  /* error code */
  struct lua_longjmp *passon;  /* another run's error, caught on its way there */
};


/* an exception that is not Lua's, caught by the innermost run; nothing is allocated here */
static void luaD_foreignerror (lua_State *L, struct lua_longjmp *c) {
  try {
    throw;
  }
  catch (const std::bad_alloc &) {
    c->status = LUA_ERRMEM;
  }
  catch (...) {
    setsvalue2s(L, L->top, luaS_newliteral(L, FOREIGNERRMSG));
    L->top++;  /* into EXTRA_STACK at worst */
    c->status = LUA_ERRRUN;
  }
}")
        qf_lua_edit("  lj.status = 0;\n" "  lj.status = 0;\n  lj.passon = NULL;\n")
        qf_lua_edit("  return lj.status;\n}"
"  if (lj.passon != NULL)  /* on to the run it belongs to */
    throw lj.passon;
  return lj.status;
}")
        qf_lua_edit("  L->errfunc = ef;\n  status = luaD_rawrunprotected(L, func, u);\n"
"  L->errfunc = ef;
  try {
    status = luaD_rawrunprotected(L, func, u);
  }
  catch (struct lua_longjmp *) {  /* another run's error: this call ends too */
    StkId oldtop = restorestack(L, old_top);
    luaF_close(L, oldtop);
    L->top = oldtop;
    L->nCcalls = oldnCcalls;
    L->ci = restoreci(L, old_ci);
    L->base = L->ci->base;
    L->savedpc = L->ci->savedpc;
    L->allowhook = old_allowhooks;
    L->errfunc = old_errfunc;
    throw;
  }
")
        qf_lua_edit("  status = luaD_rawrunprotected(L, resume, L->top - nargs);\n"
"  try {
    status = luaD_rawrunprotected(L, resume, L->top - nargs);
  }
  catch (struct lua_longjmp *) {  /* another run's error: the coroutine is cut off */
    L->status = LUA_ERRRUN;  /* mark thread as `dead' */
    --L->nCcalls;
    throw;
  }
")
    elseif(name STREQUAL "lmathlib.c")
        qf_lua_edit("extern int EngineRand (void);\nextern void EngineSrand (unsigned int seed);"
                    "extern \"C\" int EngineRand (void);\nextern \"C\" void EngineSrand (unsigned int seed);")
    endif()
    # The time limit sees all work. Each entry applies on top of the edits above.
    if(name STREQUAL "luaconf.h")
        qf_lua_edit("#define LUAI_MAXCCALLS\t\t200\n"
"#define LUAI_MAXCCALLS\t\t200

/* the count hook's unit: one count per 2^LUAI_WORKSHIFT instructions of a function's length or
   of a jump back, or per as many bytes (slots, steps) a loop in C goes over */
#define LUAI_WORKSHIFT\t6

/* a string longer than this is no number: converting one scans all of it, padding included, and
   a C function given thousands of such arguments would scan for minutes in one call */
#define LUAI_MAXNUMERAL\t200
")
    elseif(name STREQUAL "lua.h")
        qf_lua_edit("#define LUA_GCSETSTEPMUL\t7\n"
"#define LUA_GCSETSTEPMUL\t7

/* or'ed into LUA_GCCOLLECT or LUA_GCSTEP: the collection's work is charged to the count hook,
   which may run, and raise, between its steps (the collections a script asks for) */
#define LUA_GCCOUNTED\t0x100
")
        qf_lua_edit("LUA_API int lua_gethookcount (lua_State *L);"
"LUA_API int lua_gethookcount (lua_State *L);
/* work done in C on the thread's behalf, in counts: when the count runs out the hook runs at the
   thread's next instruction, never inside this call */
LUA_API void lua_addwork (lua_State *L, int work);
/* to's count goes on from what from's has left (before a resume, and back after it) */
LUA_API void lua_passcount (lua_State *from, lua_State *to);")
    elseif(name STREQUAL "ldebug.h")
        qf_lua_edit("LUAI_FUNC void luaG_counted (lua_State *L);"
"LUAI_FUNC void luaG_counted (lua_State *L);
/* n counts of work; when the count runs out the next instruction calls the hook */
#define luaG_countwork(L,n) { if (((L)->hookcount -= (n)) <= 0) luaG_counted(L); }
/* a function's entry is charged by its length and a jump back by its distance, so no stream of
   instructions runs more than 2^LUAI_WORKSHIFT of them per count, whoever called the function */
#define luaG_entrywork(p) (1 + ((p)->sizecode >> LUAI_WORKSHIFT))
/* n counts of work in C that no instruction follows soon: when the count runs out the hook runs
   here, and it may raise */
LUAI_FUNC void luaG_workpoint (lua_State *L, int n);")
    elseif(name STREQUAL "ldebug.c")
        qf_lua_edit("  if (L->hookmask & LUA_MASKCOUNT)\n    L->hookstep = 1;  /* the next instruction calls the hook */\n  else"
"  if (L->hookmask & LUA_MASKCOUNT) {
    L->hookstep = 1;  /* the next instruction calls the hook */
    L->hookcount = 0;  /* so that charges until then cannot wrap it */
  }
  else")
        qf_lua_edit("LUA_API lua_Hook lua_gethook (lua_State *L) {"
"void luaG_workpoint (lua_State *L, int n) {
  if ((L->hookcount -= n) > 0)
    return;
  if ((L->hookmask & LUA_MASKCOUNT) && L->hook && L->allowhook) {
    resethookcount(L);
    L->hookstep = hookstepof(L);
    luaD_callhook(L, LUA_HOOKCOUNT, -1);
  }
  else
    luaG_counted(L);
}


LUA_API void lua_addwork (lua_State *L, int work) {
  if (work > 0)
    luaG_countwork(L, work);
}


LUA_API void lua_passcount (lua_State *from, lua_State *to) {
  if ((from->hookmask & LUA_MASKCOUNT) && (to->hookmask & LUA_MASKCOUNT)) {
    to->hookcount = (from->hookcount < to->basehookcount) ? from->hookcount : to->basehookcount;
    if (to->hookcount <= 0)
      luaG_counted(to);
  }
}


LUA_API lua_Hook lua_gethook (lua_State *L) {")
        qf_lua_edit("    p2 = p1;  /* first operand is wrong */\n  luaG_typeerror(L, p2, \"perform arithmetic on\");"
"    p2 = p1;  /* first operand is wrong */
  if (ttisstring(p2) && tsvalue(p2)->len > LUAI_MAXNUMERAL)
    luaG_runerror(L, \"attempt to perform arithmetic on a string of more than %d characters \"
                  \"(too long to be a number)\", LUAI_MAXNUMERAL);
  luaG_typeerror(L, p2, \"perform arithmetic on\");")
    elseif(name STREQUAL "lobject.c")
        qf_lua_edit("int luaO_str2d (const char *s, lua_Number *result) {\n  char *endptr;"
"int luaO_str2d (const char *s, lua_Number *result) {
  char *endptr;
  if (memchr(s, '\\0', LUAI_MAXNUMERAL + 1) == NULL)  /* too long to be a number */
    return 0;")
    elseif(name STREQUAL "lvm.c")
        # calls are charged where functions are entered (here and in luaD_precall), metamethods
        # and functions called from C included
        set(call_point "        luaG_countpoint(L);\n")
        string(REPLACE "${call_point}" "" edited "${text}")
        string(LENGTH "${text}" before_length)
        string(LENGTH "${edited}" after_length)
        string(LENGTH "${call_point}" point_length)
        math(EXPR removed "(${before_length} - ${after_length}) / ${point_length}")
        if(NOT removed EQUAL 2)
            message(FATAL_ERROR "Lua edit of lvm.c: ${removed} count points of calls where OP_CALL and OP_TAILCALL have 2")
        endif()
        set(text "${edited}")
        qf_lua_edit("if (j_ < 0) luaG_countpoint(L);" "if (j_ < 0) luaG_countwork(L, 1 + (-j_ >> LUAI_WORKSHIFT));")
        qf_lua_edit("            k = p->k;\n            nexeccalls++;"
                    "            k = p->k;\n            nexeccalls++;\n            luaG_countwork(L, luaG_entrywork(p));")
        # the values copied here are copied again by the call or return they feed
        qf_lua_edit("          b = n;\n          L->top = ra + n;"
                    "          b = n;\n          L->top = ra + n;\n          luaG_countwork(L, n >> (LUAI_WORKSHIFT - 1));")
        qf_lua_edit("static int l_strcmp (const TString *ls, const TString *rs) {
  const char *l = getstr(ls);
  size_t ll = ls->tsv.len;
  const char *r = getstr(rs);
  size_t lr = rs->tsv.len;
  for (;;) {"
"/* one compare of long strings runs no instruction: its work, by the length it may go over and
   by the segments between zeros, meets the count hook here */
static int l_strcmp (lua_State *L, const TString *ls, const TString *rs) {
  const char *l = getstr(ls);
  size_t ll = ls->tsv.len;
  const char *r = getstr(rs);
  size_t lr = rs->tsv.len;
  size_t shorter = (ll < lr) ? ll : lr;
  if (ls == rs)
    return 0;
  if ((shorter >> LUAI_WORKSHIFT) > 0)
    luaG_workpoint(L, cast_int(shorter >> LUAI_WORKSHIFT));
  for (;;) {")
        qf_lua_edit("      len++;\n      l += len; ll -= len; r += len; lr -= len;"
                    "      len++;\n      l += len; ll -= len; r += len; lr -= len;\n      luaG_workpoint(L, 1);")
        qf_lua_edit("return l_strcmp(rawtsvalue(l), rawtsvalue(r)) < 0;" "return l_strcmp(L, rawtsvalue(l), rawtsvalue(r)) < 0;")
        qf_lua_edit("return l_strcmp(rawtsvalue(l), rawtsvalue(r)) <= 0;" "return l_strcmp(L, rawtsvalue(l), rawtsvalue(r)) <= 0;")
    elseif(name STREQUAL "ldo.c")
        qf_lua_edit("    Proto *p = cl->p;\n    luaD_checkstack(L, p->maxstacksize);"
                    "    Proto *p = cl->p;\n    luaG_countwork(L, luaG_entrywork(p));\n    luaD_checkstack(L, p->maxstacksize);")
        qf_lua_edit("    luaD_checkstack(L, LUA_MINSTACK);  /* ensure minimum stack size */\n    ci = inc_ci(L);"
                    "    luaG_countwork(L, 1);\n    luaD_checkstack(L, LUA_MINSTACK);  /* ensure minimum stack size */\n    ci = inc_ci(L);")
    elseif(name STREQUAL "ltable.c")
        qf_lua_edit("int luaH_next (lua_State *L, Table *t, StkId key) {
  int i = findindex(L, t, key);  /* find original element */
  for (i++; i < t->sizearray; i++) {  /* try first array part */
    if (!ttisnil(&t->array[i])) {  /* a non-nil value? */
      setnvalue(key, cast_num(i+1));
      setobj2s(L, key+1, &t->array[i]);
      return 1;
    }
  }
  for (i -= t->sizearray; i < sizenode(t); i++) {  /* then hash part */
    if (!ttisnil(gval(gnode(t, i)))) {  /* a non-nil value? */
      setobj2s(L, key, key2tval(gnode(t, i)));
      setobj2s(L, key+1, gval(gnode(t, i)));
      return 1;
    }
  }
  return 0;  /* no more elements */
}"
"/* the empty slots passed over are charged: a table emptied of many keys makes one next a loop */
#define nextwork(L,n)\tluaG_countwork(L, (n) >> LUAI_WORKSHIFT)

int luaH_next (lua_State *L, Table *t, StkId key) {
  int i = findindex(L, t, key);  /* find original element */
  int from = i;
  for (i++; i < t->sizearray; i++) {  /* try first array part */
    if (!ttisnil(&t->array[i])) {  /* a non-nil value? */
      setnvalue(key, cast_num(i+1));
      setobj2s(L, key+1, &t->array[i]);
      nextwork(L, i - from);
      return 1;
    }
  }
  for (i -= t->sizearray; i < sizenode(t); i++) {  /* then hash part */
    if (!ttisnil(gval(gnode(t, i)))) {  /* a non-nil value? */
      setobj2s(L, key, key2tval(gnode(t, i)));
      setobj2s(L, key+1, gval(gnode(t, i)));
      nextwork(L, t->sizearray + i - from);
      return 1;
    }
  }
  nextwork(L, t->sizearray + sizenode(t) - from);
  return 0;  /* no more elements */
}")
    elseif(name STREQUAL "lgc.h")
        qf_lua_edit("LUAI_FUNC void luaC_fullgc (lua_State *L);"
"LUAI_FUNC void luaC_fullgc (lua_State *L);
LUAI_FUNC void luaC_stepcounted (lua_State *L);
LUAI_FUNC void luaC_fullgccounted (lua_State *L);")
    elseif(name STREQUAL "lgc.c")
        qf_lua_edit("void luaC_step (lua_State *L) {\n  global_State *g = G(L);"
"/* a counted step (a collection a script asked for) charges its work to the count hook, which
   may raise between steps: the collector is left where the next step goes on from */
static l_mem countedstep (lua_State *L, int counted) {
  l_mem work = singlestep(L);
  if (counted)
    luaG_workpoint(L, 1 + cast_int(work >> LUAI_WORKSHIFT));
  return work;
}


static void step (lua_State *L, int counted) {
  global_State *g = G(L);")
        qf_lua_edit("    lim -= singlestep(L);" "    lim -= countedstep(L, counted);")
        qf_lua_edit("void luaC_fullgc (lua_State *L) {" "static void fullgc (lua_State *L, int counted) {")
        qf_lua_edit("    singlestep(L);
  }
  markroot(L);
  while (g->gcstate != GCSpause) {
    singlestep(L);
  }
  setthreshold(g);
}"
"    countedstep(L, counted);
  }
  markroot(L);
  while (g->gcstate != GCSpause) {
    countedstep(L, counted);
  }
  setthreshold(g);
}


void luaC_step (lua_State *L) {
  step(L, 0);
}


void luaC_stepcounted (lua_State *L) {
  step(L, 1);
}


void luaC_fullgc (lua_State *L) {
  fullgc(L, 0);
}


void luaC_fullgccounted (lua_State *L) {
  fullgc(L, 1);
}")
    elseif(name STREQUAL "lapi.c")
        qf_lua_edit("  global_State *g;\n  lua_lock(L);\n  g = G(L);\n  switch (what) {"
"  global_State *g;
  int counted = (what & LUA_GCCOUNTED) != 0;
  lua_lock(L);
  g = G(L);
  switch (what & ~LUA_GCCOUNTED) {")
        qf_lua_edit("      luaC_fullgc(L);" "      if (counted) luaC_fullgccounted(L);\n      else luaC_fullgc(L);")
        qf_lua_edit("        luaC_step(L);\n        if (g->gcstate == GCSpause) {"
                    "        if (counted) luaC_stepcounted(L);\n        else luaC_step(L);\n        if (g->gcstate == GCSpause) {")
    elseif(name STREQUAL "lbaselib.c")
        qf_lua_edit("  int res = lua_gc(L, optsnum[o], ex);"
"  int counted = (optsnum[o] == LUA_GCCOLLECT || optsnum[o] == LUA_GCSTEP) ? LUA_GCCOUNTED : 0;
  int res = lua_gc(L, optsnum[o] | counted, ex);")
        qf_lua_edit("    luaL_argcheck(L, 2 <= base && base <= 36, 2, \"base out of range\");\n"
"    luaL_argcheck(L, 2 <= base && base <= 36, 2, \"base out of range\");
    if (lua_objlen(L, 1) > LUAI_MAXNUMERAL) {  /* no number, and not scanned */
      lua_pushnil(L);
      return 1;
    }
")
        # the coroutine's work counts as its resumer's: many short coroutines meet the hook too
        qf_lua_edit("  lua_setlevel(L, co);\n  status = lua_resume(co, narg);"
                    "  lua_setlevel(L, co);\n  lua_passcount(L, co);\n  status = lua_resume(co, narg);\n  lua_passcount(co, L);")
    elseif(name STREQUAL "lcode.c")
        qf_lua_edit("  else {
    int list = *l1;
    int next;
    while ((next = getjump(fs, list)) != NO_JUMP)  /* find last element */
      list = next;
    fixjump(fs, list, l2);
  }"
"  else {
    /* a list's order does not matter: the shorter list is linked to the head of the longer, its
       end found by walking both in step, so that adding one jump to a long list (an elseif
       chain's exits, a loop's breaks) does not walk the long one */
    int a = *l1, b = l2;
    for (;;) {
      int nexta = getjump(fs, a);
      int nextb = getjump(fs, b);
      if (nexta == NO_JUMP) {
        fixjump(fs, a, l2);
        return;
      }
      if (nextb == NO_JUMP) {
        fixjump(fs, b, *l1);
        *l1 = l2;
        return;
      }
      a = nexta;
      b = nextb;
    }
  }")
    elseif(name STREQUAL "llex.c")
        qf_lua_edit("#include \"ldo.h\"\n" "#include \"ldebug.h\"\n#include \"ldo.h\"\n")
        # parsing runs no instruction: one load of a long chunk meets the count hook by its tokens
        qf_lua_edit("    ls->t.token = llex(ls, &ls->t.seminfo);  /* read next token */\n}"
                    "    ls->t.token = llex(ls, &ls->t.seminfo);  /* read next token */\n  luaG_workpoint(ls->L, 1);\n}")
    elseif(name STREQUAL "liolib.c")
        qf_lua_edit("#include <errno.h>\n" "#include <ctype.h>\n#include <errno.h>\n")
        # a write is charged by its length: one call can write thousands of long strings
        qf_lua_edit("  int nargs = lua_gettop(L) - 1;\n  int status = 1;\n"
                    "  int nargs = lua_gettop(L) - 1;\n  int status = 1;\n  size_t work = 0;\n")
        qf_lua_edit("      status = status && (fwrite(s, sizeof(char), l, f) == l);"
                    "      luaL_addwork(L, work, 1 + l / 16);\n      status = status && (fwrite(s, sizeof(char), l, f) == l);")
        # the blanks before a number are skipped where the hook sees them (as fscanf skips them)
        qf_lua_edit("  lua_Number d;\n  if (fscanf(f, LUA_NUMBER_SCAN, &d) == 1) {"
"  lua_Number d;
  size_t work = 0;
  int c;
  while ((c = getc(f)) != EOF && isspace(c))
    luaL_addwork(L, work, 1);
  if (c != EOF)
    ungetc(c, f);
  if (fscanf(f, LUA_NUMBER_SCAN, &d) == 1) {")
    elseif(name STREQUAL "lstrlib.c")
        # a plain search is charged by what memchr goes over, also when it finds nothing
        qf_lua_edit("      luaL_addwork(L, work, 1 + l2 / 16);"
                    "      luaL_addwork(L, work, 1 + l2 / 16 + (size_t)(init - s1) / 16);")
        qf_lua_edit("    return NULL;  /* not found */\n  }\n}"
                    "    luaL_addwork(L, work, l1 / 16);\n    return NULL;  /* not found */\n  }\n}")
    endif()
    file(WRITE "${lua_work}/staged/${name}" "${text}")
    # Rewrites the build's copy only when its text changed, so a new configure rebuilds nothing.
    configure_file("${lua_work}/staged/${name}" "${lua_src}/${name}" COPYONLY)
endforeach()

list(TRANSFORM lua_library_sources PREPEND "${lua_src}/")
# C++, whose exceptions carry Lua's errors (the edits above).
set_source_files_properties(${lua_library_sources} PROPERTIES LANGUAGE CXX)
add_library(lua51 STATIC ${lua_library_sources})
# The headers have no C linkage guards: they are C++ declarations, as the library is.
target_include_directories(lua51 SYSTEM PUBLIC "${lua_src}")
target_compile_definitions(lua51 PRIVATE LUA_USE_LINUX)
# Lua's own code is kept as it is written; our warning set is for our code. -O2 as Lua's own
# makefile: -O3's extra inlining and unrolling make the interpreter's dispatch loop slower.
target_compile_options(lua51 PRIVATE -w $<$<CONFIG:Release>:-O2>)
# The math library draws from the engine's generator, which core defines.
target_link_libraries(lua51 PUBLIC m ${CMAKE_DL_LIBS} core)
