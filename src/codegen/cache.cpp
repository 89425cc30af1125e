// The code generator's caches: what EAX holds (eaxName), which stores nothing has read yet
// (storeTable), and which name the last FSTP wrote (fp0Name, lastFstp).
//
// Invariants between two handlers: a non-null eaxName is a name whose current value EAX holds;
// a non-null store line is the latest store to its name in the block and unread since; a
// non-null fp0Name is the destination of the FSTP line at lastFstp and the x87 stack holds
// just the six register variables. Handlers forget them where control flow joins or leaves.
#include "codegen/ph2.h"

// Entries in use end at the first null name; one entry is always left for that end marker.
constexpr int kStoreNames = kStoreTableSize - 1;

static StoreEntry* findStore_ph2(const char* name, BackEndState* st) {
  StoreEntry* e = st->storeTable->entries;
  for (int i = 0; i < kStoreNames && e[i].name; i++)
    if (tokenEquals(e[i].name, name)) return &e[i];
  return nullptr;
}

// Appends {name, line} unless the table is full; a name not recorded simply never dies.
static void appendStore_ph2(const char* name, char* line, BackEndState* st) {
  StoreEntry* e = st->storeTable->entries;
  int i = 0;
  while (i < kStoreNames && e[i].name) i++;
  if (i >= kStoreNames) return;
  e[i] = {name, line};
  e[i + 1].name = nullptr;
}

void forgetEax_ph2(const char* name, BackEndState* st) {
  if (st->eaxName && tokenEquals(st->eaxName, name)) st->eaxName = nullptr;
}

void markRead_ph2(const char* name, BackEndState* st) {
  if (StoreEntry* e = findStore_ph2(name, st)) e->line = nullptr;
}

char* loadEax_ph2(const char* operand, char* out, BackEndState* st) {
  const char* x = intRegName(operand);
  // Taken from EAX, the location is not read: its pending store may still die.
  if (st->eaxName && tokenEquals(st->eaxName, x)) return out;
  out = formatLine(out, "MOV $EAX %s\n", x);
  st->eaxName = x;
  markRead_ph2(x, st);
  return out;
}

void recordStore_ph2(const char* name, char* line, BackEndState* st) {
  StoreEntry* e = findStore_ph2(name, st);
  if (!e) return appendStore_ph2(name, line, st);
  // Only an integer store dies here: killing an FSTP of a name used both ways would leave a
  // value on the x87 stack.
  if (e->line && hasPrefix(e->line, "MOV ")) e->line[0] = '/';
  e->line = line;
}

char* storeEax_ph2(const char* dest, char* out, BackEndState* st) {
  const char* n = intRegName(dest);
  recordStore_ph2(n, out, st);
  out = formatLine(out, "MOV %s $EAX\n", n);
  st->eaxName = n;
  return out;
}

char* loadFp0_ph2(const char* operand, char* out, BackEndState* st) {
  if (st->fp0Name && tokenEquals(st->fp0Name, operand)) {
    if (!hasPrefix(st->lastFstp, "FSTP ")) {
      refuseLine_ph2(kErrForm, true, st);
      fatalf("loadFp0_ph2(cache-hit): error: %.20s\n", st->lastFstp);
    }
    // FST keeps the stored value in ST0, exactly where this load would have put it.
    st->lastFstp[3] = ' ';
    st->fp0Name = nullptr;
    return out;
  }
  markRead_ph2(intRegName(operand), st);
  int n = regVarNumber(operand, 'f');
  if (n >= 0) {
    out = formatLine(out, "FLD $ST%c\n", '0' + n);
  } else if (operand[0] == 'g' || operand[0] == 'c' || operand[0] == 'f' || hasPrefix(operand, "M[$EBP")) {
    out = formatLine(out, "FLD %s\n", operand);
  } else {
    refuseLine_ph2(kErrForm, true, st);
    fatalf("loadFp0_ph2(cache-mishit): error: %.20s\n", operand);
  }
  st->fp0Name = operand;
  return out;
}

void recordFpStore_ph2(const char* name, char* line, BackEndState* st) {
  StoreEntry* e = findStore_ph2(name, st);
  if (!e) return appendStore_ph2(name, line, st);
  // An FSTP pops: leaving it out would unbalance the stack. Only a rewritten FST may die.
  if (e->line && tokenEquals(e->line, "FST")) e->line[0] = '/';
  e->line = line;
}

char* storeFp0_ph2(const char* dest, char* out, BackEndState* st) {
  recordFpStore_ph2(dest, out, st);
  st->fp0Name = dest;
  st->lastFstp = out;
  int n = regVarNumber(dest, 'f');
  if (n >= 0) return formatLine(out, "FSTP $ST%c\n", '0' + n + 1);
  return formatLine(out, "FSTP %s\n", dest);
}
